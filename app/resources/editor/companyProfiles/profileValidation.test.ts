import { describe, expect, it } from 'vitest';
import type { FormState } from '../../catalog/resourceTypes';
import { focusTarget, issueText, profileMessages, tabIssueCount, type ProfileValidationInput } from './profileValidation';

const hexagon = Array.from({ length: 6 }, (_, index) => ({ lat: 40 + index / 100, lng: -74 + index / 100 }));

const complete: FormState = {
  name: 'Hudson Crown',
  address: '350 W 31st St',
  phones: '+1 212 555 0148',
  timeZone: 'America/New_York',
  logo: '',
  saleTax: 8.875,
  creditCardFee: 3.5,
  mailList: 'dispatch@hudsoncrown.example',
  smsPhoneTarget: '+1 646 555 0190',
  licenses: [{ name: 'TLC Base', number: 'B03104' }],
  serviceTypes: ['st-1'],
  vehicleTypes: ['vt-1'],
  merchantAccount: 'ma-1',
  leadTime: 120,
  editionLeadTime: 240,
  cancelationLeadTime: 180,
  'webwidget.termsUrl': 'https://hudsoncrown.example/terms',
  'webwidget.websiteDomain': 'https://hudsoncrown.example',
  'webwidget.analytics.enabled': false,
  'webwidget.analytics.measurementId': '',
};

function input(changes: FormState = {}, more: Partial<ProfileValidationInput> = {}): ProfileValidationInput {
  return {
    state: { ...complete, ...changes },
    editing: true,
    logoChosen: false,
    rings: [hexagon],
    systemTaxEligible: false,
    serviceTypes: { available: ['st-1'], loading: false },
    vehicleTypes: { available: ['vt-1'], loading: false },
    merchantOptionCount: 1,
    ...more,
  };
}

describe('company profile validation', () => {
  it('finds nothing wrong with a complete profile', () => {
    expect(profileMessages(input())).toEqual({});
  });

  it.each([
    ['name', { name: '  ' }, {}, 'DBA name is required.'],
    ['address', { address: null }, {}, 'Company address is required.'],
    ['phones', { phones: [] }, {}, 'Company phone numbers is required.'],
    ['timeZone', { timeZone: '' }, {}, 'Time zone is required.'],
    ['logo', {}, { editing: false }, 'Choose a company logo.'],
    ['coveredArea', {}, { rings: [] }, 'Add at least one covered area with three or more points.'],
    ['coveredArea', {}, { rings: [hexagon, hexagon.slice(0, 2)] }, 'Add at least one covered area with three or more points.'],
    ['saleTax', { saleTax: '' }, {}, 'Sales tax is required.'],
    ['creditCardFee', { creditCardFee: '' }, {}, 'Credit-card fee is required.'],
    ['mailList', { mailList: '' }, {}, 'Notification email is required.'],
    ['mailList', { mailList: 'dispatch@localhost' }, {}, 'Enter a valid notification email.'],
    ['mailList', { mailList: 'a@b@c.com' }, {}, 'Enter a valid notification email.'],
    ['smsPhoneTarget', { smsPhoneTarget: '' }, {}, 'Notification phone is required.'],
    ['licenses', { licenses: [] }, {}, 'Add at least one company license.'],
    ['licenses', { licenses: [{ name: ' ', number: '' }] }, {}, 'Add at least one company license.'],
    ['serviceTypes', { serviceTypes: ['gone'] }, {}, 'Choose at least one available service type.'],
    ['serviceTypes', { serviceTypes: [] }, { serviceTypes: { available: [], loading: true } }, 'Choose at least one available service type.'],
    ['vehicleTypes', { vehicleTypes: [] }, {}, 'Choose at least one available vehicle type.'],
    ['merchantAccount', { merchantAccount: null }, {}, 'Choose a merchant account.'],
    ['leadTime', { leadTime: '' }, {}, 'Booking lead time is required.'],
    ['editionLeadTime', { editionLeadTime: null }, {}, 'Edition lead time is required.'],
    ['cancelationLeadTime', { cancelationLeadTime: '' }, {}, 'Cancellation lead time is required.'],
    ['webwidget.termsUrl', { 'webwidget.termsUrl': '' }, {}, 'Terms URL is required.'],
    ['webwidget.termsUrl', { 'webwidget.termsUrl': 'ftp://hudsoncrown.example/terms' }, {}, 'Terms URL must be a valid HTTP or HTTPS URL.'],
    ['webwidget.websiteDomain', { 'webwidget.websiteDomain': 'hudsoncrown.example' }, {}, 'Website domain must be a valid HTTP or HTTPS URL.'],
    ['webwidget.analytics.measurementId', { 'webwidget.analytics.enabled': true, 'webwidget.analytics.measurementId': 'UA-1' }, {}, 'Enter a valid GA4 Measurement ID beginning with G-.'],
  ] as const)('%s: %j %j', (key, changes, more, message) => {
    expect(profileMessages(input(changes, more))).toEqual({ [key]: message });
  });

  it.each([
    ['an existing profile without a logo', {}, { editing: true }],
    ['a new profile with a chosen logo file', {}, { editing: false, logoChosen: true }],
    ['a new profile with a stored logo', { logo: 'https://cdn.example/logo.png' }, { editing: false }],
    ['an eligible profile without sales tax', { saleTax: '' }, { systemTaxEligible: true }],
    ['choices while their options load', { serviceTypes: ['st-9'] }, { serviceTypes: { available: [], loading: true } }],
    ['no merchant choice when no merchant account exists', { merchantAccount: '' }, { merchantOptionCount: 0 }],
    ['a lower-case measurement id while analytics is on', { 'webwidget.analytics.enabled': true, 'webwidget.analytics.measurementId': ' g-abc123 ' }, {}],
    ['a wrong measurement id while analytics is off', { 'webwidget.analytics.measurementId': 'UA-1' }, {}],
  ] as const)('accepts %s', (_, changes, more) => {
    expect(profileMessages(input(changes, more))).toEqual({});
  });

  it('counts the issues of each tab and names the tab and key to focus', () => {
    const messages = profileMessages(input({ smsPhoneTarget: '', leadTime: '', 'webwidget.termsUrl': 'x' }, { rings: [] }));
    const counts = ['general', 'coveredArea', 'taxes', 'notifications', 'licenses', 'dispatchers', 'webwidget', 'passengerApp'].map((tab) =>
      issueText(tabIssueCount(messages, tab as never)),
    );
    expect(counts).toEqual(['Complete', '1 issue', 'Complete', '1 issue', 'Complete', 'Complete', '2 issues', 'Complete']);
    expect(focusTarget(messages)).toEqual({ key: 'coveredArea', tab: 'coveredArea' });
    expect(focusTarget(messages, 'leadTime')).toEqual({ key: 'leadTime', tab: 'webwidget' });
    // A key no tab holds falls back to the first problem in tab order.
    expect(focusTarget(messages, 'order')).toEqual({ key: 'coveredArea', tab: 'coveredArea' });
    expect(focusTarget({})).toEqual({ key: null, tab: null });
  });
});
