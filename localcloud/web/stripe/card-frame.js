// The card fields of the card-entry stand-in, inside a frame from the local cloud's origin. They
// check the number (Luhn), the expiry and the CVC with the card network's usual texts, follow
// the style the page passes in, and on request send the card to the stand-in's
// /v1/payment_methods; the page only ever receives the resulting payment method.
(function () {
  'use strict';
  var fields = {
    number: document.getElementById('number'),
    expiry: document.getElementById('expiry'),
    cvc: document.getElementById('cvc'),
  };
  var brandMark = document.getElementById('brand');
  var sheet = document.createElement('style');
  document.head.appendChild(sheet);
  var parentOrigin = null;
  var cardId = null;
  var style = {};
  var touched = { number: false, expiry: false, cvc: false };
  var lastEvent = '';

  var messages = {
    incomplete_number: 'Your card number is incomplete.',
    invalid_number: 'Your card number is invalid.',
    incomplete_expiry: "Your card's expiration date is incomplete.",
    invalid_expiry_year_past: "Your card's expiration date is in the past.",
    invalid_expiry_year: "Your card's expiration year is invalid.",
    invalid_expiry_month: "Your card's expiration month is invalid.",
    incomplete_cvc: "Your card's security code is incomplete.",
  };

  function digits(text) {
    return String(text || '').replace(/\D/g, '');
  }

  function brandOf(number) {
    if (/^4/.test(number)) return 'visa';
    if (/^3[47]/.test(number)) return 'amex';
    if (/^(5[1-5]|2[2-7])/.test(number)) return 'mastercard';
    if (/^(6011|65|64[4-9])/.test(number)) return 'discover';
    if (/^35/.test(number)) return 'jcb';
    if (/^3(0|6|8)/.test(number)) return 'diners';
    if (/^62/.test(number)) return 'unionpay';
    return 'unknown';
  }

  function numberLength(brand) {
    return brand === 'amex' ? 15 : brand === 'diners' ? 14 : 16;
  }

  function luhn(number) {
    var sum = 0;
    for (var i = 0; i < number.length; i += 1) {
      var digit = Number(number[number.length - 1 - i]);
      if (i % 2 === 1) {
        digit *= 2;
        if (digit > 9) digit -= 9;
      }
      sum += digit;
    }
    return number.length > 0 && sum % 10 === 0;
  }

  function expiryParts() {
    var raw = digits(fields.expiry.value);
    return { month: Number(raw.slice(0, 2)), year: raw.length >= 4 ? 2000 + Number(raw.slice(2, 4)) : 0, raw: raw };
  }

  // Each field's problem: "incomplete_*" only matters once the field is left or the card is
  // submitted; "invalid_*" shows at once.
  function problems() {
    var number = digits(fields.number.value);
    var brand = brandOf(number);
    var found = {};
    if (number.length < numberLength(brand)) found.number = 'incomplete_number';
    else if (!luhn(number)) found.number = 'invalid_number';
    var expiry = expiryParts();
    var now = new Date();
    if (expiry.raw.length >= 2 && (expiry.month < 1 || expiry.month > 12)) found.expiry = 'invalid_expiry_month';
    else if (expiry.raw.length < 4) found.expiry = 'incomplete_expiry';
    else if (expiry.year < now.getFullYear() || (expiry.year === now.getFullYear() && expiry.month < now.getMonth() + 1)) found.expiry = 'invalid_expiry_year_past';
    else if (expiry.year > now.getFullYear() + 50) found.expiry = 'invalid_expiry_year';
    var cvc = digits(fields.cvc.value);
    if (cvc.length < (brand === 'amex' ? 4 : 3)) found.cvc = 'incomplete_cvc';
    return { found: found, brand: brand };
  }

  function shownProblem(state, all) {
    var order = ['number', 'expiry', 'cvc'];
    for (var i = 0; i < order.length; i += 1) {
      var code = state.found[order[i]];
      if (!code) continue;
      if (all || touched[order[i]] || code.indexOf('invalid') === 0) return code;
    }
    return null;
  }

  function post(message) {
    if (!parentOrigin) return;
    message.tovraCard = cardId;
    // A page from a custom scheme may have an opaque origin ("null"), which cannot be named as
    // a target; the message still goes to the parent window only.
    window.parent.postMessage(message, parentOrigin === 'null' ? '*' : parentOrigin);
  }

  function applyStyle() {
    var base = style.base || {};
    var invalid = style.invalid || {};
    var placeholder = base['::placeholder'] || {};
    var body = document.body.style;
    body.color = base.color || '#32325d';
    body.fontFamily = base.fontFamily || 'sans-serif';
    body.fontSize = base.fontSize || '16px';
    sheet.textContent =
      '.brand{color:' + (base.iconColor || base.color || '#32325d') + ';}' +
      'input::placeholder{color:' + (placeholder.color || '#aab7c4') + ';}' +
      'input.invalid{color:' + (invalid.color || '#fa755a') + ';}' +
      '.brand.invalid{color:' + (invalid.iconColor || invalid.color || '#fa755a') + ';}';
  }

  function report(all) {
    var state = problems();
    var code = shownProblem(state, all);
    ['number', 'expiry', 'cvc'].forEach(function (name) {
      var bad = state.found[name] && (state.found[name].indexOf('invalid') === 0 || touched[name] || all);
      fields[name].classList.toggle('invalid', Boolean(bad));
    });
    brandMark.classList.toggle('invalid', Boolean(state.found.number && fields.number.classList.contains('invalid')));
    brandMark.textContent = state.brand === 'unknown' ? '' : state.brand.slice(0, 4);
    var empty = !fields.number.value && !fields.expiry.value && !fields.cvc.value;
    var event = {
      elementType: 'card',
      empty: empty,
      complete: Object.keys(state.found).length === 0,
      brand: state.brand,
      value: { postalCode: '' },
    };
    if (code) event.error = { type: 'validation_error', code: code.replace('invalid_number', 'incorrect_number'), message: messages[code] };
    var text = JSON.stringify(event);
    if (text !== lastEvent) {
      lastEvent = text;
      post({ kind: 'change', event: event });
    }
    return { state: state, code: code };
  }

  function formatNumber() {
    var number = digits(fields.number.value).slice(0, 19);
    var groups = brandOf(number) === 'amex' ? [4, 6, 5] : [4, 4, 4, 4, 3];
    var parts = [];
    var at = 0;
    for (var i = 0; i < groups.length && at < number.length; i += 1) {
      parts.push(number.slice(at, at + groups[i]));
      at += groups[i];
    }
    fields.number.value = parts.join(' ');
  }

  function formatExpiry(event) {
    var raw = digits(fields.expiry.value).slice(0, 4);
    if (raw.length === 1 && raw > '1') raw = '0' + raw;
    var deleting = event && event.inputType && event.inputType.indexOf('delete') === 0;
    fields.expiry.value = raw.length > 2 || (raw.length === 2 && !deleting) ? raw.slice(0, 2) + ' / ' + raw.slice(2) : raw;
  }

  fields.number.addEventListener('input', function () {
    formatNumber();
    report(false);
  });
  fields.expiry.addEventListener('input', function (event) {
    formatExpiry(event);
    report(false);
  });
  fields.cvc.addEventListener('input', function () {
    fields.cvc.value = digits(fields.cvc.value).slice(0, 4);
    report(false);
  });
  Object.keys(fields).forEach(function (name) {
    fields[name].addEventListener('blur', function () {
      if (fields[name].value) touched[name] = true;
      report(false);
      post({ kind: 'blur' });
    });
    fields[name].addEventListener('focus', function () {
      post({ kind: 'focus' });
    });
  });

  function create(requestId, billingDetails) {
    var checked = report(true);
    if (checked.code) {
      post({ kind: 'result', requestId: requestId, result: { error: { type: 'validation_error', code: checked.code.replace('invalid_number', 'incorrect_number'), message: messages[checked.code] } } });
      return;
    }
    var expiry = expiryParts();
    fetch('/v1/payment_methods', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({
        type: 'card',
        card: { number: digits(fields.number.value), exp_month: expiry.month, exp_year: expiry.year, cvc: digits(fields.cvc.value) },
        billing_details: billingDetails || {},
      }),
    })
      .then(function (response) {
        return response.json();
      })
      .then(function (answer) {
        post({ kind: 'result', requestId: requestId, result: answer && answer.error ? { error: answer.error } : { paymentMethod: answer } });
      })
      .catch(function () {
        post({ kind: 'result', requestId: requestId, result: { error: { type: 'api_connection_error', code: 'api_connection_error', message: 'We could not reach the card network. Check the connection and try again.' } } });
      });
  }

  window.addEventListener('message', function (event) {
    if (event.source !== window.parent) return;
    var data = event.data || {};
    if (data.kind === 'init' && !parentOrigin) {
      parentOrigin = event.origin;
      cardId = data.tovraCard;
      style = data.style || {};
      applyStyle();
      post({ kind: 'ready' });
      return;
    }
    if (event.origin !== parentOrigin || data.tovraCard !== cardId) return;
    if (data.kind === 'style') {
      style = data.style || {};
      applyStyle();
    } else if (data.kind === 'focus') {
      fields.number.focus();
    } else if (data.kind === 'blur') {
      document.activeElement && document.activeElement.blur();
    } else if (data.kind === 'clear') {
      fields.number.value = fields.expiry.value = fields.cvc.value = '';
      touched = { number: false, expiry: false, cvc: false };
      report(false);
    } else if (data.kind === 'create') {
      create(data.requestId, data.billingDetails);
    }
  });
  applyStyle();
})();
