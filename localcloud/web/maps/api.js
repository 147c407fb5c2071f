// Offline stand-in for the Maps JavaScript API (the parts this workspace uses). The local
// cloud serves this file at /maps/api/js and appends "(config);" built from the script's own
// query, so the text below is one function expression. Every lookup is a JSON request to the
// local cloud's /maps/stand-in/* routes, where the data, failures and latency live.
(function (config) {
  'use strict';

  // A scenario that loads a script which defines nothing (the loader's timeout path).
  if (config.scenario === 'empty') return;

  var script = document.currentScript;
  var base = script && script.src ? new URL(script.src).origin : window.location.origin;
  var google = (window.google = window.google || {});

  // ---- core -----------------------------------------------------------------------------

  function toNumber(value) {
    return typeof value === 'function' ? Number(value()) : Number(value);
  }

  function LatLng(latOrLiteral, lng) {
    if (!(this instanceof LatLng)) return new LatLng(latOrLiteral, lng);
    var lat = latOrLiteral;
    if (latOrLiteral && typeof latOrLiteral === 'object') {
      lat = toNumber(latOrLiteral.lat);
      lng = toNumber(latOrLiteral.lng);
    }
    var latValue = Number(lat);
    var lngValue = Number(lng);
    this.lat = function () { return latValue; };
    this.lng = function () { return lngValue; };
  }
  LatLng.prototype.toJSON = function () { return { lat: this.lat(), lng: this.lng() }; };
  LatLng.prototype.equals = function (other) {
    return !!other && Math.abs(this.lat() - toNumber(other.lat)) < 1e-9 && Math.abs(this.lng() - toNumber(other.lng)) < 1e-9;
  };
  LatLng.prototype.toString = function () { return '(' + this.lat() + ', ' + this.lng() + ')'; };
  LatLng.prototype.toUrlValue = function (precision) {
    var digits = precision === undefined ? 6 : precision;
    return Number(this.lat().toFixed(digits)) + ',' + Number(this.lng().toFixed(digits));
  };

  function asLatLng(value) {
    if (value instanceof LatLng) return value;
    return new LatLng(value);
  }

  function LatLngBounds(southWest, northEast) {
    if (!(this instanceof LatLngBounds)) return new LatLngBounds(southWest, northEast);
    this.south = Infinity; this.west = Infinity; this.north = -Infinity; this.east = -Infinity;
    if (southWest && typeof southWest === 'object' && 'north' in southWest) {
      this.extend({ lat: southWest.south, lng: southWest.west });
      this.extend({ lat: southWest.north, lng: southWest.east });
    } else {
      if (southWest) this.extend(southWest);
      if (northEast) this.extend(northEast);
    }
  }
  LatLngBounds.prototype.extend = function (point) {
    var p = asLatLng(point);
    this.south = Math.min(this.south, p.lat()); this.north = Math.max(this.north, p.lat());
    this.west = Math.min(this.west, p.lng()); this.east = Math.max(this.east, p.lng());
    return this;
  };
  LatLngBounds.prototype.union = function (other) {
    if (!other.isEmpty()) { this.extend(other.getSouthWest()); this.extend(other.getNorthEast()); }
    return this;
  };
  LatLngBounds.prototype.isEmpty = function () { return this.south > this.north; };
  LatLngBounds.prototype.contains = function (point) {
    var p = asLatLng(point);
    return p.lat() >= this.south && p.lat() <= this.north && p.lng() >= this.west && p.lng() <= this.east;
  };
  LatLngBounds.prototype.getSouthWest = function () { return new LatLng(this.south, this.west); };
  LatLngBounds.prototype.getNorthEast = function () { return new LatLng(this.north, this.east); };
  LatLngBounds.prototype.getCenter = function () {
    return new LatLng((this.south + this.north) / 2, (this.west + this.east) / 2);
  };
  LatLngBounds.prototype.toJSON = function () {
    return { south: this.south, west: this.west, north: this.north, east: this.east };
  };

  var listenersByInstance = new WeakMap();
  var event = {
    addListener: function (instance, name, handler) {
      var byName = listenersByInstance.get(instance);
      if (!byName) { byName = new Map(); listenersByInstance.set(instance, byName); }
      if (!byName.has(name)) byName.set(name, []);
      var listener = { instance: instance, name: name, handler: handler, remove: function () { event.removeListener(listener); } };
      byName.get(name).push(listener);
      return listener;
    },
    removeListener: function (listener) {
      var byName = listener && listenersByInstance.get(listener.instance);
      var list = byName && byName.get(listener.name);
      if (list) { var index = list.indexOf(listener); if (index >= 0) list.splice(index, 1); }
    },
    clearInstanceListeners: function (instance) { listenersByInstance.delete(instance); },
    clearListeners: function (instance, name) {
      var byName = listenersByInstance.get(instance);
      if (byName) byName.delete(name);
    },
    trigger: function (instance, name) {
      var args = Array.prototype.slice.call(arguments, 2);
      var byName = listenersByInstance.get(instance);
      var list = byName && byName.get(name);
      if (list) list.slice().forEach(function (listener) { listener.handler.apply(instance, args); });
    },
  };

  // ---- transport ------------------------------------------------------------------------

  var callsSoFar = {};

  // Resolves with the route's JSON answer; rejects only when the local cloud cannot be reached.
  function call(operation, params) {
    var query = new URLSearchParams();
    query.set('key', config.key);
    Object.keys(params).forEach(function (name) {
      var value = params[name];
      if (Array.isArray(value)) value.forEach(function (item) { query.append(name, item); });
      else if (value !== undefined && value !== null && value !== '') query.set(name, String(value));
    });
    if (config.forcedStatus && (!config.forcedOperation || config.forcedOperation === operation)) {
      query.set('status', config.forcedStatus);
    }
    var first = !callsSoFar[operation];
    callsSoFar[operation] = (callsSoFar[operation] || 0) + 1;
    var delay = config.delayMs + (first ? config.slowFirstMs : 0);
    if (delay > 0) query.set('delay_ms', String(delay));
    return fetch(base + '/maps/stand-in/' + operation + '?' + query.toString(), { credentials: 'omit' })
      .then(function (response) {
        return response.json().then(function (body) {
          if (!response.ok) return { status: 'UNKNOWN_ERROR', error_message: body && body.message };
          return body;
        });
      });
  }

  function requestError(service, status, message) {
    var error = new Error(service + ' request failed: ' + status + (message ? ' (' + message + ')' : ''));
    error.name = 'MapsRequestError';
    error.code = status;
    return error;
  }

  // Runs `work` (a promise of {status, value}) and reports through both the optional legacy
  // callback and the returned promise, as the real services do.
  function settle(service, work, callback, callbackValueOnFailure) {
    var outcome = work.then(
      function (answer) { return answer; },
      function () { return { status: 'UNKNOWN_ERROR', value: callbackValueOnFailure, message: 'The Maps stand-in could not be reached.' }; }
    );
    if (typeof callback === 'function') {
      outcome.then(function (answer) { callback(answer.value, answer.status); });
    }
    return outcome.then(function (answer) {
      if (answer.status !== 'OK') throw requestError(service, answer.status, answer.message);
      return answer.promiseValue || answer.value;
    });
  }

  function locationText(value) {
    if (value === undefined || value === null) return '';
    if (typeof value === 'string') return value;
    if (value instanceof LatLng) return value.lat() + ',' + value.lng();
    if (typeof value === 'object') {
      if (value.placeId) return 'place_id:' + value.placeId;
      if (value.query) return value.query;
      if (value.location) return locationText(value.location);
      if ('lat' in value && 'lng' in value) return toNumber(value.lat) + ',' + toNumber(value.lng);
    }
    return String(value);
  }

  function geometryOf(location) {
    var point = asLatLng(location);
    var viewport = new LatLngBounds({ lat: point.lat() - 0.005, lng: point.lng() - 0.005 }, { lat: point.lat() + 0.005, lng: point.lng() + 0.005 });
    return { location: point, location_type: 'ROOFTOP', viewport: viewport };
  }

  function legacyPlace(result) {
    var place = {};
    Object.keys(result).forEach(function (field) {
      place[field] = field === 'geometry' ? geometryOf(result.geometry.location) : result[field];
    });
    return place;
  }

  // ---- geocoding and directions -----------------------------------------------------------

  var GeocoderStatus = {
    OK: 'OK', ZERO_RESULTS: 'ZERO_RESULTS', OVER_QUERY_LIMIT: 'OVER_QUERY_LIMIT', REQUEST_DENIED: 'REQUEST_DENIED',
    INVALID_REQUEST: 'INVALID_REQUEST', UNKNOWN_ERROR: 'UNKNOWN_ERROR', ERROR: 'ERROR',
  };

  function Geocoder() {}
  Geocoder.prototype.geocode = function (request, callback) {
    request = request || {};
    var params = {};
    if (request.placeId) params.place_id = request.placeId;
    else if (request.location) params.latlng = locationText(request.location);
    else params.address = request.address || '';
    var work = call('geocode', params).then(function (body) {
      var results = (body.results || []).map(legacyPlace);
      return { status: body.status, value: body.status === 'OK' ? results : [], promiseValue: { results: results }, message: body.error_message };
    });
    return settle('Geocoding', work, callback, null);
  };

  var DirectionsStatus = {
    OK: 'OK', NOT_FOUND: 'NOT_FOUND', ZERO_RESULTS: 'ZERO_RESULTS', MAX_WAYPOINTS_EXCEEDED: 'MAX_WAYPOINTS_EXCEEDED',
    MAX_ROUTE_LENGTH_EXCEEDED: 'MAX_ROUTE_LENGTH_EXCEEDED', INVALID_REQUEST: 'INVALID_REQUEST',
    OVER_QUERY_LIMIT: 'OVER_QUERY_LIMIT', REQUEST_DENIED: 'REQUEST_DENIED', UNKNOWN_ERROR: 'UNKNOWN_ERROR',
  };
  var TravelMode = { DRIVING: 'DRIVING', WALKING: 'WALKING', BICYCLING: 'BICYCLING', TRANSIT: 'TRANSIT' };

  function DirectionsService() {}
  DirectionsService.prototype.route = function (request, callback) {
    request = request || {};
    if (request.travelMode && request.travelMode !== TravelMode.DRIVING) {
      return settle('Directions', Promise.resolve({ status: 'ZERO_RESULTS', value: null, message: 'The stand-in only drives.' }), callback, null);
    }
    var params = {
      origin: locationText(request.origin),
      destination: locationText(request.destination),
      waypoint: (request.waypoints || []).map(function (waypoint) { return locationText(waypoint.location); }),
    };
    var work = call('directions', params).then(function (body) {
      if (body.status !== 'OK') return { status: body.status, value: { routes: [], request: request }, message: body.error_message };
      var routes = body.routes.map(function (route) {
        var path = route.overview_path.map(asLatLng);
        var bounds = new LatLngBounds();
        path.forEach(function (point) { bounds.extend(point); });
        return {
          legs: route.legs.map(function (leg) {
            return {
              distance: leg.distance, duration: leg.duration,
              start_location: asLatLng(leg.start_location), end_location: asLatLng(leg.end_location),
              start_address: leg.start_address, end_address: leg.end_address,
              steps: [], via_waypoints: [],
            };
          }),
          overview_path: path, overview_polyline: '', bounds: bounds, summary: route.summary,
          warnings: [], waypoint_order: (request.waypoints || []).map(function (_, index) { return index; }),
          copyrights: 'Stand-in data',
        };
      });
      return { status: 'OK', value: { routes: routes, request: request, geocoded_waypoints: [] } };
    });
    return settle('Directions', work, callback, null);
  };

  // ---- places -----------------------------------------------------------------------------

  var PlacesServiceStatus = {
    OK: 'OK', ZERO_RESULTS: 'ZERO_RESULTS', INVALID_REQUEST: 'INVALID_REQUEST', OVER_QUERY_LIMIT: 'OVER_QUERY_LIMIT',
    REQUEST_DENIED: 'REQUEST_DENIED', UNKNOWN_ERROR: 'UNKNOWN_ERROR', NOT_FOUND: 'NOT_FOUND',
  };

  var tokenCount = 0;
  function AutocompleteSessionToken() { tokenCount += 1; this.id = 'stand-in-session-' + tokenCount; }

  function formattable(text) { return { text: text, matches: [], toString: function () { return text; } }; }

  var newFieldToLegacy = {
    id: 'place_id', displayName: 'name', formattedAddress: 'formatted_address', location: 'geometry',
    viewport: 'geometry', addressComponents: 'address_components', types: 'types',
  };

  function Place(options) {
    if (!options || !options.id) throw new Error('Place: an id is required.');
    this.id = options.id;
  }
  Place.prototype.fetchFields = function (request) {
    var self = this;
    var wanted = (request && request.fields) || [];
    var legacy = [];
    wanted.forEach(function (field) {
      var name = field === '*' ? null : newFieldToLegacy[field];
      if (field !== '*' && !name) throw new Error('Place.fetchFields: unknown field ' + field);
      if (name && legacy.indexOf(name) < 0) legacy.push(name);
    });
    var params = { place_id: this.id };
    if (wanted.indexOf('*') < 0) params.fields = legacy.join(',');
    return call('details', params).then(function (body) {
      if (body.status !== 'OK') throw requestError('Place details', body.status, body.error_message);
      var result = body.result;
      if ('name' in result) self.displayName = result.name;
      if ('formatted_address' in result) self.formattedAddress = result.formatted_address;
      if ('geometry' in result) {
        var geometry = geometryOf(result.geometry.location);
        self.location = geometry.location;
        self.viewport = geometry.viewport;
      }
      if ('types' in result) self.types = result.types.slice();
      if ('address_components' in result) {
        self.addressComponents = result.address_components.map(function (component) {
          return { longText: component.long_name, shortText: component.short_name, types: component.types.slice() };
        });
      }
      return { place: self };
    });
  };
  Place.prototype.toJSON = function () {
    var json = { id: this.id };
    ['displayName', 'formattedAddress', 'types', 'addressComponents'].forEach(function (field) { if (field in this) json[field] = this[field]; }, this);
    if (this.location) json.location = this.location.toJSON();
    return json;
  };

  var AutocompleteSuggestion = {
    fetchAutocompleteSuggestions: function (request) {
      return call('autocomplete', { input: request && request.input }).then(function (body) {
        if (body.status === 'ZERO_RESULTS') return { suggestions: [] };
        if (body.status !== 'OK') throw requestError('Autocomplete', body.status, body.error_message);
        return {
          suggestions: body.predictions.map(function (prediction) {
            return {
              placePrediction: {
                placeId: prediction.place_id,
                text: formattable(prediction.description),
                mainText: formattable(prediction.structured_formatting.main_text),
                secondaryText: formattable(prediction.structured_formatting.secondary_text),
                types: prediction.types.slice(),
                toPlace: function () { return new Place({ id: prediction.place_id }); },
              },
            };
          }),
        };
      });
    },
  };

  function AutocompleteService() {}
  AutocompleteService.prototype.getPlacePredictions = function (request, callback) {
    var work = call('autocomplete', { input: request && request.input }).then(function (body) {
      var predictions = body.status === 'OK' ? body.predictions : null;
      return { status: body.status, value: predictions, promiseValue: { predictions: predictions || [] }, message: body.error_message };
    });
    return settle('Autocomplete', work, callback, null);
  };

  function PlacesService() {}
  PlacesService.prototype.getDetails = function (request, callback) {
    request = request || {};
    var params = { place_id: request.placeId };
    if (request.fields && request.fields.indexOf('ALL') < 0) {
      // "geometry.location" and the like narrow a field the stand-in only knows whole.
      params.fields = request.fields
        .map(function (field) { return field.split('.')[0]; })
        .filter(function (field, index, all) { return all.indexOf(field) === index; })
        .join(',');
    }
    var work = call('details', params).then(function (body) {
      return { status: body.status, value: body.status === 'OK' ? legacyPlace(body.result) : null, message: body.error_message };
    });
    settle('Place details', work, callback, null).catch(function () {});
  };

  // The older widget: a plain list under the input; choosing an entry fetches the requested
  // fields and fires place_changed.
  function Autocomplete(input, options) {
    var self = this;
    this.input = input;
    this.fields = (options && options.fields) || null;
    this.place = undefined;
    var service = new AutocompleteService();
    var details = new PlacesService();
    var list = document.createElement('div');
    list.className = 'pac-container';
    list.setAttribute('role', 'listbox');
    list.style.cssText = 'position:absolute;z-index:10000;display:none;background:#fff;color:#28313a;border:1px solid #d5dadd;' +
      'box-shadow:0 4px 12px rgba(0,0,0,.15);font:13px Inter,system-ui,sans-serif;max-height:260px;overflow:auto;';
    document.body.appendChild(list);
    var predictions = [];
    var highlighted = -1;
    var generation = 0;

    function hide() { list.style.display = 'none'; predictions = []; highlighted = -1; }
    function render() {
      list.textContent = '';
      if (!predictions.length) { hide(); return; }
      predictions.forEach(function (prediction, index) {
        var item = document.createElement('div');
        item.className = 'pac-item' + (index === highlighted ? ' pac-item-selected' : '');
        item.setAttribute('role', 'option');
        item.style.cssText = 'padding:6px 10px;cursor:pointer;' + (index === highlighted ? 'background:#eef3f8;' : '');
        var main = document.createElement('strong');
        main.textContent = prediction.structured_formatting.main_text;
        var rest = document.createElement('span');
        rest.textContent = ' ' + prediction.structured_formatting.secondary_text;
        rest.style.color = '#778390';
        item.appendChild(main);
        item.appendChild(rest);
        item.addEventListener('mousedown', function (mouseEvent) { mouseEvent.preventDefault(); choose(index); });
        list.appendChild(item);
      });
      var box = input.getBoundingClientRect();
      list.style.left = box.left + window.scrollX + 'px';
      list.style.top = box.bottom + window.scrollY + 'px';
      list.style.width = box.width + 'px';
      list.style.display = 'block';
    }
    function choose(index) {
      var prediction = predictions[index];
      hide();
      if (!prediction) return;
      input.value = prediction.description;
      var request = { placeId: prediction.place_id };
      if (self.fields) request.fields = self.fields;
      details.getDetails(request, function (place, status) {
        self.place = status === PlacesServiceStatus.OK ? place : { name: input.value };
        event.trigger(self, 'place_changed');
      });
    }
    input.setAttribute('autocomplete', 'off');
    input.addEventListener('input', function () {
      var text = input.value.trim();
      var mine = ++generation;
      if (!text) { hide(); return; }
      service.getPlacePredictions({ input: text }, function (found) {
        if (mine !== generation) return;
        predictions = found || [];
        highlighted = -1;
        render();
      });
    });
    input.addEventListener('keydown', function (keyEvent) {
      if (keyEvent.key === 'ArrowDown' || keyEvent.key === 'ArrowUp') {
        if (!predictions.length) return;
        keyEvent.preventDefault();
        var step = keyEvent.key === 'ArrowDown' ? 1 : -1;
        highlighted = (highlighted + step + predictions.length) % predictions.length;
        render();
      } else if (keyEvent.key === 'Enter') {
        if (highlighted >= 0) { keyEvent.preventDefault(); choose(highlighted); }
        else if (predictions.length === 0 && input.value.trim()) {
          self.place = { name: input.value };
          event.trigger(self, 'place_changed');
        }
      } else if (keyEvent.key === 'Escape') {
        hide();
      }
    });
    input.addEventListener('blur', hide);
  }
  Autocomplete.prototype.getPlace = function () { return this.place; };
  Autocomplete.prototype.setFields = function (fields) { this.fields = fields; };
  Autocomplete.prototype.setOptions = function (options) { if (options && options.fields) this.fields = options.fields; };
  Autocomplete.prototype.setBounds = function () {};
  Autocomplete.prototype.getBounds = function () { return undefined; };
  Autocomplete.prototype.setComponentRestrictions = function () {};
  Autocomplete.prototype.setTypes = function () {};
  Autocomplete.prototype.bindTo = function () {};

  function throwing(name) {
    return function () { throw new Error(name + ' is not available in this session.'); };
  }

  function placesLibrary() {
    var library = {
      AutocompleteSessionToken: AutocompleteSessionToken,
      AutocompleteService: AutocompleteService,
      PlacesService: PlacesService,
      PlacesServiceStatus: PlacesServiceStatus,
      Autocomplete: Autocomplete,
    };
    if (config.scenario === 'new-places-throw') {
      library.AutocompleteSuggestion = { fetchAutocompleteSuggestions: throwing('AutocompleteSuggestion') };
      library.Place = throwing('Place');
    } else if (config.scenario !== 'new-places-missing') {
      library.AutocompleteSuggestion = AutocompleteSuggestion;
      library.Place = Place;
    }
    return library;
  }

  // ---- namespace --------------------------------------------------------------------------

  var maps = {
    version: '3.stand-in',
    LatLng: LatLng,
    LatLngBounds: LatLngBounds,
    event: event,
    Geocoder: Geocoder,
    GeocoderStatus: GeocoderStatus,
    DirectionsService: DirectionsService,
    DirectionsStatus: DirectionsStatus,
    TravelMode: TravelMode,
  };

  if (config.scenario !== 'no-places') {
    var libraries = {
      core: function () { return { LatLng: LatLng, LatLngBounds: LatLngBounds, event: event }; },
      geocoding: function () { return { Geocoder: Geocoder, GeocoderStatus: GeocoderStatus }; },
      routes: function () { return { DirectionsService: DirectionsService, DirectionsStatus: DirectionsStatus, TravelMode: TravelMode }; },
      places: function () {
        if (!maps.places) maps.places = placesLibrary();
        return maps.places;
      },
    };
    maps.importLibrary = function (name) {
      var make = libraries[name];
      if (!make) return Promise.reject(new Error('The Maps stand-in has no "' + name + '" library.'));
      return Promise.resolve(make());
    };
    if (config.libraries.indexOf('places') >= 0) maps.places = placesLibrary();
  }

  google.maps = maps;

  if (!config.keyValid) {
    console.error('Google Maps JavaScript API error: InvalidKeyMapError');
    if (typeof window.gm_authFailure === 'function') setTimeout(window.gm_authFailure, 0);
  }

  if (config.callback) {
    var target = window;
    var path = config.callback.split('.');
    for (var i = 0; i < path.length && target; i += 1) target = target[path[i]];
    if (typeof target === 'function') target();
  }
})
