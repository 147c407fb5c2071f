// The text a company pastes into its website to show the booking widget. The workspace never
// runs it; it only builds it for copying.

/** The injection entry point the hosted widget script defines (agreed with the widget's host). */
export const WIDGET_ENTRY_POINT = 'TovraWidget.inject';
export const WIDGET_CONTAINER_ID = 'widget-container';
export const WIDGET_CONTAINER = `<div id="${WIDGET_CONTAINER_ID}"></div>`;
export const WIDGET_SCRIPT_PATH = '/latest/widget.iife.js';

export interface EmbedInputs {
  companyUid: string;
  profileId: string;
  mapsBrowserKey: string;
  /** The hosted widget's origin (a setting). */
  widgetBase: string;
}

export function widgetScriptAddress(widgetBase: string): string {
  return `${widgetBase.replace(/\/+$/, '')}${WIDGET_SCRIPT_PATH}`;
}

/**
 * One script element that, when run, loads the widget with its configuration and injects it into
 * the container. Every value enters the page as a JSON literal, so quotes in it change nothing;
 * "<" is escaped so no value can close the script element early.
 */
export function embedCode(inputs: EmbedInputs): string {
  const literal = (value: unknown) => JSON.stringify(value).replace(/</g, '\\u003c');
  const config = { user: inputs.companyUid, company: inputs.profileId, googleMapsApiKey: inputs.mapsBrowserKey };
  return [
    '<script>',
    '  (function () {',
    `    var config = ${literal(config)};`,
    "    var script = document.createElement('script');",
    "    script.id = 'widget-script';",
    `    script.src = ${literal(widgetScriptAddress(inputs.widgetBase))} + '?ts=' + Date.now();`,
    '    script.async = true;',
    "    script.setAttribute('data-config', JSON.stringify(config));",
    '    script.onload = function () {',
    `      window.${WIDGET_ENTRY_POINT}(${literal(WIDGET_CONTAINER_ID)});`,
    '    };',
    '    document.head.appendChild(script);',
    '  })();',
    '</script>',
  ].join('\n');
}
