// The company profile's last clean-up before it is written, given the form for saving.
import type { FormState } from '../../catalog/resourceTypes';
import { SYSTEM_SALE_TAX } from './systemTaxes';

export interface License {
  name: string;
  number: string;
}

function text(value: unknown): string {
  return value === undefined || value === null ? '' : String(value);
}

/** The form's licenses as a list of {name, number}: anything else becomes a list first. */
export function licenseList(value: unknown): License[] {
  // Licenses stored as plain texts reach the form as one comma-separated text.
  const items = Array.isArray(value) ? value : text(value).split(',').filter((item) => item.trim() !== '');
  return items.map((item) => {
    if (item !== null && typeof item === 'object') {
      const license = item as Record<string, unknown>;
      return { name: text(license['name']), number: text(license['number']) };
    }
    return { name: text(item).trim(), number: '' };
  });
}

/** The placement URLs as a list: comma-separated text is split, items trimmed, empty ones dropped. */
export function widgetUrlList(value: unknown): string[] {
  const items = Array.isArray(value) ? value.map(text) : text(value).split(',');
  return items.map((item) => item.trim()).filter((item) => item !== '');
}

/** Steps that need nothing from outside: system tax, licenses, placement URLs, analytics. */
export function cleanProfileForm(form: FormState, systemTaxEligible: boolean): void {
  if (systemTaxEligible) form['saleTax'] = SYSTEM_SALE_TAX;
  form['licenses'] = licenseList(form['licenses'])
    .map((license) => ({ name: license.name.trim(), number: license.number.trim() }))
    .filter((license) => license.name !== '' || license.number !== '');
  form['webwidget.widgetUrls'] = widgetUrlList(form['webwidget.widgetUrls']);
  form['webwidget.analytics.provider'] = 'ga4';
  form['webwidget.analytics.measurementId'] = text(form['webwidget.analytics.measurementId']).trim().toUpperCase();
}
