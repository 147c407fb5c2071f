// The booking widget stand-in. The embed code a company copies from its profile loads this
// script as <script id="widget-script" data-config='{"user", "company", "googleMapsApiKey"}'>
// and, once loaded, calls window.TovraWidget.inject("widget-container"). The real widget books
// trips; this one only shows which company and profile the embed code names, so that copied
// code can be tried in a blank page without the hosted service.
(function () {
  "use strict";

  function readConfig() {
    var script = document.getElementById("widget-script");
    var text = script ? script.getAttribute("data-config") : null;
    if (!text) return { error: "The widget script has no data-config attribute." };
    try {
      var config = JSON.parse(text);
      if (!config || typeof config !== "object" || Array.isArray(config)) {
        return { error: "The widget's data-config is not a JSON object." };
      }
      return { config: config };
    } catch (e) {
      return { error: "The widget's data-config is not valid JSON." };
    }
  }

  function line(label, value) {
    var row = document.createElement("div");
    var name = document.createElement("strong");
    name.textContent = label + ": ";
    row.appendChild(name);
    row.appendChild(document.createTextNode(value));
    return row;
  }

  function inject(containerId) {
    var container = document.getElementById(containerId || "widget-container");
    if (!container) {
      console.error('Booking widget: no element with id "' + (containerId || "widget-container") + '".');
      return false;
    }
    var read = readConfig();
    var box = document.createElement("section");
    box.className = "tovra-widget-placeholder";
    box.setAttribute("role", "region");
    box.setAttribute("aria-label", "Booking widget");
    box.style.cssText =
      "font-family: Roboto, Arial, sans-serif; border: 1px dashed #6b7280; border-radius: 8px;" +
      "padding: 16px; max-width: 420px; color: #111827; background: #ffffff;";
    var title = document.createElement("h2");
    title.textContent = "Booking widget";
    title.style.cssText = "font-size: 18px; margin: 0 0 8px;";
    box.appendChild(title);
    if (read.error) {
      box.setAttribute("data-state", "error");
      box.appendChild(document.createTextNode(read.error));
    } else {
      var config = read.config;
      box.setAttribute("data-state", "ready");
      box.setAttribute("data-user", String(config.user || ""));
      box.setAttribute("data-company", String(config.company || ""));
      box.appendChild(line("Company account", String(config.user || "missing")));
      box.appendChild(line("Company profile", String(config.company || "missing")));
      // The key itself is never shown, only whether the embed code carries one.
      box.appendChild(line("Maps key", config.googleMapsApiKey ? "present" : "missing"));
      var note = document.createElement("p");
      note.textContent = "Local placeholder: the hosted widget takes bookings here.";
      note.style.cssText = "margin: 8px 0 0; color: #6b7280; font-size: 13px;";
      box.appendChild(note);
    }
    container.replaceChildren(box);
    return !read.error;
  }

  window.TovraWidget = { inject: inject, readConfig: readConfig };
})();
