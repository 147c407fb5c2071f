// Card-entry stand-in, served by the local cloud at the card-entry script's path (/v3/). It
// defines the part of Stripe.js the workspace uses: Stripe(key), elements().create('card'),
// mount / on / update / destroy, and createPaymentMethod. The card fields live in a frame from
// the local cloud's origin (card-frame.html), so card numbers never enter the workspace's page:
// the frame sends them to the stand-in's /v1/payment_methods and hands back only the
// payment method. window.__tovraStripeStandIn lets tests observe styles, updates and destroys.
(function () {
  'use strict';
  var script = document.currentScript;
  var origin = script && script.src ? new URL(script.src).origin : window.location.origin;
  var observed = { lastStyle: null, created: 0, mounted: 0, updates: 0, destroyed: 0, keys: [] };
  var nextId = 1;

  function integrationError(message) {
    var error = new Error(message);
    error.name = 'IntegrationError';
    error.type = 'IntegrationError';
    return error;
  }

  function CardElement(stripe, options) {
    this._stripe = stripe;
    this._id = 'card-' + nextId++;
    this._style = (options && options.style) || {};
    this._handlers = {};
    this._frame = null;
    this._ready = false;
    this._queue = [];
    this._pending = {};
    this._destroyed = false;
    this._listener = this._receive.bind(this);
    observed.lastStyle = this._style;
    observed.created += 1;
  }

  CardElement.prototype._send = function (message) {
    message.tovraCard = this._id;
    if (!this._frame || !this._ready) {
      this._queue.push(message);
      return;
    }
    this._frame.contentWindow.postMessage(message, origin);
  };

  CardElement.prototype._emit = function (event, payload) {
    (this._handlers[event] || []).slice().forEach(function (handler) {
      handler(payload);
    });
  };

  CardElement.prototype._receive = function (event) {
    if (!this._frame || event.source !== this._frame.contentWindow || event.origin !== origin) return;
    var data = event.data || {};
    if (data.tovraCard !== this._id) return;
    if (data.kind === 'ready') {
      this._ready = true;
      var queued = this._queue;
      this._queue = [];
      queued.forEach(this._send, this);
      this._emit('ready', { elementType: 'card' });
    } else if (data.kind === 'change') {
      this._emit('change', data.event);
    } else if (data.kind === 'focus' || data.kind === 'blur') {
      this._emit(data.kind, { elementType: 'card' });
    } else if (data.kind === 'result' && this._pending[data.requestId]) {
      var resolve = this._pending[data.requestId];
      delete this._pending[data.requestId];
      resolve(data.result);
    }
  };

  CardElement.prototype.mount = function (target) {
    if (this._destroyed) throw integrationError('This Element has already been destroyed.');
    var node = typeof target === 'string' ? document.querySelector(target) : target;
    if (!node || !node.appendChild) {
      throw integrationError('The selector you specified (' + String(target) + ') applies to no DOM elements.');
    }
    if (this._frame) throw integrationError('This Element is already mounted.');
    var frame = document.createElement('iframe');
    frame.src = origin + '/v3/elements/card-frame.html';
    frame.title = 'Secure card payment input frame';
    frame.setAttribute('allowtransparency', 'true');
    frame.setAttribute('scrolling', 'no');
    frame.style.cssText = 'border:0;width:100%;height:44px;display:block;background:transparent;overflow:hidden;';
    var element = this;
    frame.addEventListener('load', function () {
      // The frame says "ready" once it has the first message; the style travels with it.
      frame.contentWindow.postMessage({ tovraCard: element._id, kind: 'init', style: element._style }, origin);
    });
    window.addEventListener('message', this._listener);
    this._frame = frame;
    node.appendChild(frame);
    observed.mounted += 1;
    return this;
  };

  CardElement.prototype.on = function (event, handler) {
    (this._handlers[event] = this._handlers[event] || []).push(handler);
    return this;
  };
  CardElement.prototype.off = function (event, handler) {
    this._handlers[event] = (this._handlers[event] || []).filter(function (h) {
      return handler !== undefined && h !== handler;
    });
    return this;
  };

  CardElement.prototype.update = function (options) {
    if (options && options.style) {
      this._style = options.style;
      observed.lastStyle = options.style;
      observed.updates += 1;
      this._send({ kind: 'style', style: options.style });
    }
  };

  CardElement.prototype.focus = function () {
    this._send({ kind: 'focus' });
  };
  CardElement.prototype.blur = function () {
    this._send({ kind: 'blur' });
  };
  CardElement.prototype.clear = function () {
    this._send({ kind: 'clear' });
  };

  CardElement.prototype.unmount = function () {
    if (this._frame && this._frame.parentNode) this._frame.parentNode.removeChild(this._frame);
    window.removeEventListener('message', this._listener);
    this._frame = null;
    this._ready = false;
  };

  CardElement.prototype.destroy = function () {
    this.unmount();
    this._destroyed = true;
    this._handlers = {};
    var pending = this._pending;
    this._pending = {};
    Object.keys(pending).forEach(function (key) {
      pending[key]({ error: { type: 'validation_error', code: 'element_destroyed', message: 'The card field was closed.' } });
    });
    observed.destroyed += 1;
  };

  CardElement.prototype._create = function (billingDetails) {
    var element = this;
    if (this._destroyed || !this._frame) {
      return Promise.resolve({
        error: { type: 'validation_error', code: 'incomplete_number', message: 'Your card number is incomplete.' },
      });
    }
    return new Promise(function (resolve) {
      var requestId = 'r' + nextId++;
      element._pending[requestId] = resolve;
      element._send({ kind: 'create', requestId: requestId, billingDetails: billingDetails || {} });
    });
  };

  function Elements(stripe) {
    this._stripe = stripe;
  }
  Elements.prototype.create = function (type, options) {
    if (type !== 'card') throw integrationError('The card-entry stand-in offers only the "card" Element, not "' + type + '".');
    return new CardElement(this._stripe, options);
  };

  function Stripe(key) {
    if (!(this instanceof Stripe)) return new Stripe(key);
    if (typeof key !== 'string' || !(key.indexOf('pk_test_') === 0 || key.indexOf('pk_live_') === 0)) {
      throw integrationError(
        'Invalid API Key provided: ' + (typeof key === 'string' ? key.slice(0, 8) + '…' : String(key)) +
          '. Use a publishable key that starts with pk_test_ or pk_live_.'
      );
    }
    observed.keys.push(key);
    this._key = key;
  }
  Stripe.prototype.elements = function (options) {
    return new Elements(this, options);
  };
  // createPaymentMethod({type: 'card', card, billing_details}) or ('card', card, {billing_details}).
  Stripe.prototype.createPaymentMethod = function (params, card, data) {
    var request = typeof params === 'string' ? { type: params, card: card, billing_details: data && data.billing_details } : params || {};
    if (request.type !== 'card') {
      return Promise.resolve({ error: { type: 'invalid_request_error', code: 'parameter_invalid', message: 'Only card payment methods can be created.' } });
    }
    if (!(request.card instanceof CardElement)) {
      return Promise.reject(integrationError('Pass the card Element as "card" to create a payment method.'));
    }
    return request.card._create(request.billing_details);
  };

  window.Stripe = Stripe;
  window.Stripe.version = 3;
  window.__tovraStripeStandIn = observed;
})();
