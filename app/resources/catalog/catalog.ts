/**
 * The twelve kinds of company resources. This table is the single source that the generic
 * list, editor and repository read; a kind's special handling lives with those readers.
 */
import {
  field,
  type ChoiceOption,
  type Condition,
  type OptionSource,
  type ResourceDefinition,
  type ResourceKey,
} from './resourceTypes';

function tenant(collection: string, orderBy: string | null, labelFields: string[], more: Partial<OptionSource> = {}): OptionSource {
  return { collection, scope: 'tenant', ...(orderBy ? { orderBy } : {}), labelFields, ...more };
}

function global(collection: string, orderBy: string | null, labelFields: string[]): OptionSource {
  return { collection, scope: 'global', ...(orderBy ? { orderBy } : {}), labelFields };
}

const when = (fieldKey: string, equals: unknown): Condition[] => [{ field: fieldKey, equals }];

const FIXED_OR_PERCENTAGE: ChoiceOption[] = [
  { value: 'fixed', label: 'Fixed amount' },
  { value: 'percentage', label: 'Percentage' },
];

const dispatchersSource = tenant('linked-users', null, ['displayName', 'name', 'email', 'uid'], {
  valueField: 'uid',
  filters: [{ field: 'role', equals: 'dispatcher' }],
});
const tenantVehicleTypes = tenant('vehicle-types', 'order', ['type', 'name']);
const tenantServiceTypes = tenant('service-types', 'order', ['name', 'type']);
const tenantCompanyProfiles = tenant('company-profiles', null, ['name', 'displayName']);
const tenantGeofences = tenant('geofences', 'name', ['code', 'name']);

const geofenceField = () =>
  field('fence', 'Geofence', 'reference', {
    requiredWhen: when('geofenced', true),
    visibleWhen: [
      { field: 'geofenced', equals: true },
      { field: 'geofenceType', notEmpty: true },
    ],
    optionSource: tenantGeofences,
  });

const geofenceTypeField = (options: ChoiceOption[]) =>
  field('geofenceType', 'Geofence trigger type', 'choice', {
    requiredWhen: when('geofenced', true),
    visibleWhen: when('geofenced', true),
    options,
  });

const emptyDocument = () => ({ expiration: null, fileName: null, pdf: false, image: false, storage: null });

const definitions: ResourceDefinition[] = [
  {
    key: 'clients',
    title: 'Clients',
    singular: 'client',
    icon: 'badge',
    collection: 'clients',
    labelFields: ['displayName', 'companyName', 'name', 'firstName', 'email'],
    subtitleFields: ['email', 'phone'],
    saveStrategy: 'clients-api',
    fields: [
      field('type', 'Type', 'choice', { required: true, options: ['individual', 'corporate'] }),
      field('firstName', 'First name'),
      field('lastName', 'Last name'),
      field('name', 'Company name'),
      field('email', 'Email', 'email', { required: true }),
      field('phone', 'Phone', 'phone', { required: true }),
      field('additionalPhone', 'Additional phone', 'phone'),
    ],
    defaults: {
      type: 'individual',
      firstName: '',
      lastName: '',
      name: '',
      email: '',
      phone: '',
      additionalPhone: '',
      companyProfile: null,
    },
  },
  {
    key: 'communities',
    title: 'Communities',
    singular: 'community',
    icon: 'groups',
    collection: 'communities',
    orderBy: 'name',
    labelFields: ['name'],
    subtitleFields: ['role', 'subrole'],
    fields: [
      field('name', 'Name', 'text', { required: true }),
      field('role', 'Role', 'choice', {
        required: true,
        options: [
          { value: 'company-admin', label: 'Car and limo service company' },
          { value: 'driver', label: 'Owner operator driver' },
          { value: 'dispatcher', label: 'Dispatcher' },
          { value: 'affiliate', label: 'Affiliate' },
        ],
      }),
      field('subrole', 'Subrole'),
      field('vehicleType', 'Vehicle types', 'multi-reference', {
        visibleWhen: when('role', 'driver'),
        requiredWhen: when('role', 'driver'),
        optionSource: global('vehicle-types', 'order', ['type', 'name']),
      }),
      field('dispatchers', 'Dispatchers', 'multi-reference', { optionSource: dispatchersSource }),
    ],
    defaults: { name: '', role: 'company-admin', subrole: '', vehicleType: [], dispatchers: [] },
  },
  {
    key: 'addons',
    title: 'Add-ons',
    singular: 'add-on',
    icon: 'add_box',
    collection: 'add-ons',
    orderBy: 'order',
    labelFields: ['name'],
    subtitleFields: [],
    fields: [field('name', 'Name', 'text', { required: true }), field('order', 'Display order', 'number')],
    defaults: { name: '', order: null },
  },
  {
    key: 'vehicleTypes',
    title: 'Vehicle types',
    singular: 'vehicle type',
    icon: 'airport_shuttle',
    collection: 'vehicle-types',
    orderBy: 'order',
    labelFields: ['type', 'name'],
    subtitleFields: ['description'],
    imageFields: ['pictures.0', 'picture', 'image'],
    fields: [
      field('type', 'Name', 'text', { required: true }),
      field('description', 'Description', 'multiline'),
      field('passengers', 'Passengers', 'number', { required: true }),
      field('luggage', 'Luggage', 'number', { required: true }),
      field('order', 'Display order', 'number'),
      field('base', 'Base vehicle type', 'reference', {
        required: true,
        optionSource: global('vehicle-types', 'order', ['name', 'type']),
      }),
      field('visible', 'Visible', 'boolean'),
      field('pictures', 'Vehicle images', 'array', { required: true }),
    ],
    defaults: {
      type: '',
      description: '',
      passengers: null,
      luggage: null,
      order: null,
      visible: true,
      base: null,
      pictures: [],
      rates: {
        base: { price: null, includedMiles: null },
        distance: [],
        hourly: [],
        flat: [],
        hourlyEnabled: false,
        time: null,
        traffic: null,
        waitingTime: null,
        stop: null,
        extras: {},
      },
    },
  },
  {
    key: 'fleet',
    title: 'Fleet',
    singular: 'vehicle',
    icon: 'commute',
    collection: 'fleet',
    orderBy: 'order',
    labelFields: ['name', 'mainInfo.plate', 'mainInfo.carModel'],
    subtitleFields: ['mainInfo.brand', 'mainInfo.plate'],
    imageFields: ['pictures.0', 'picture', 'image'],
    fields: [
      field('name', 'Vehicle name', 'text', { required: true }),
      field('description', 'Description', 'multiline'),
      field('base', 'Vehicle type', 'reference', { required: true, optionSource: tenantVehicleTypes }),
      field('passengers', 'Passengers', 'number', { required: true }),
      field('luggage', 'Luggage', 'number', { required: true }),
      field('visible', 'Visible', 'boolean'),
      field('mainInfo.plate', 'Plate', 'text', { required: true }),
      field('mainInfo.brand', 'Brand', 'text', { required: true }),
      field('mainInfo.carModel', 'Model', 'text', { required: true }),
      field('mainInfo.year', 'Year', 'number', { required: true }),
      field('mainInfo.color', 'Color', 'text', { required: true }),
      field('pictures', 'Vehicle images', 'array', { required: true }),
      field('documents', 'Documents', 'multiline', { hidden: true }),
      field('otherLicenses', 'Other special licenses', 'array', { hidden: true }),
      field('order', 'Display order', 'number'),
    ],
    defaults: {
      name: '',
      mainInfo: { plate: '', brand: '', carModel: '', year: null, color: '' },
      passengers: null,
      luggage: null,
      description: '',
      pictures: [],
      visible: true,
      base: null,
      order: null,
      documents: {
        fh1: emptyDocument(),
        registration: emptyDocument(),
        tlc: emptyDocument(),
        dmv: emptyDocument(),
        liability: emptyDocument(),
      },
      otherLicenses: [],
    },
  },
  {
    key: 'serviceTypes',
    title: 'Service types',
    singular: 'service type',
    icon: 'category',
    collection: 'service-types',
    orderBy: 'order',
    labelFields: ['name', 'type'],
    subtitleFields: ['jobType'],
    fields: [
      field('name', 'Name', 'text', { required: true }),
      field('type', 'Type', 'text', { readonly: true }),
      field('jobType', 'Job type', 'reference', {
        required: true,
        optionSource: global('job-types', 'order', ['name', 'type']),
      }),
      field('vehicleType', 'Vehicle types', 'multi-reference', { required: true, optionSource: tenantVehicleTypes }),
      field('hourlyMinHours', 'Minimum hours', 'number', {
        visibleWhen: when('type', 'Hourly'),
        requiredWhen: when('type', 'Hourly'),
      }),
      field('taxSettings.saleTax', 'Apply sales tax', 'boolean'),
      field('taxSettings.creditCardFee', 'Apply card fee', 'boolean'),
      field('taxSettings.taxes', 'Apply taxes and fees', 'boolean'),
      field('order', 'Display order', 'number'),
    ],
    defaults: {
      name: '',
      type: '',
      jobType: '',
      vehicleType: [],
      hourlyMinHours: null,
      order: null,
      taxSettings: { saleTax: true, creditCardFee: true, taxes: true },
    },
  },
  {
    key: 'companyProfiles',
    title: 'Company profiles',
    singular: 'company profile',
    icon: 'domain',
    collection: 'company-profiles',
    orderBy: 'order',
    listenUnordered: true,
    labelFields: ['name', 'displayName'],
    subtitleFields: ['address', 'timeZone'],
    saveStrategy: 'company-profile-api',
    fields: [
      field('name', 'DBA name', 'text', { required: true }),
      field('address', 'Address', 'multiline', { required: true }),
      field('phones', 'Phone numbers', 'array', { required: true }),
      field('timeZone', 'Time zone', 'text', { required: true }),
      field('logo', 'Company logo', 'array'),
      field('active', 'Active', 'boolean'),
      field('default', 'Default profile', 'boolean'),
      field('coveredArea.coordinates.lat', 'Covered-area latitude', 'number'),
      field('coveredArea.coordinates.lng', 'Covered-area longitude', 'number'),
      field('coveredArea.zoom', 'Covered-area zoom', 'number'),
      field('saleTax', 'Sales tax %', 'number', { required: true }),
      field('creditCardFee', 'Credit-card fee %', 'number', { required: true }),
      field('mailList', 'Notification email', 'email', { required: true }),
      field('smsPhoneTarget', 'Notification phone', 'phone', { required: true }),
      field('licenses', 'Licenses', 'array', { required: true }),
      field('dispatchers', 'Dispatchers', 'multi-reference', { optionSource: dispatchersSource }),
      field('serviceTypes', 'Service types', 'multi-reference', { required: true, optionSource: tenantServiceTypes }),
      field('vehicleTypes', 'Vehicle types', 'multi-reference', { required: true, optionSource: tenantVehicleTypes }),
      field('merchantAccount', 'Merchant account', 'reference', {
        optionSource: tenant('merchant-accounts', null, ['name', 'gateway'], {
          filters: [{ field: 'active', equals: true }],
        }),
      }),
      field('commerce.currency', 'Currency', 'choice', { options: ['USD', 'CAD', 'EUR', 'GBP'] }),
      field('commerce.distanceUnit', 'Distance unit', 'choice', {
        options: [
          { value: 'mi', label: 'Miles' },
          { value: 'km', label: 'Kilometres' },
        ],
      }),
      field('leadTime', 'Booking lead time', 'number', { required: true }),
      field('editionLeadTime', 'Edit lead time', 'number', { required: true }),
      field('cancelationLeadTime', 'Cancellation lead time', 'number', { required: true }),
      field('webwidget.forceAllLocationsToCoveredArea', 'Force locations to covered area', 'boolean'),
      field('webwidget.fontFamily', 'Widget font family', 'choice', {
        options: [
          'Roboto',
          'Open Sans',
          'Lato',
          'Montserrat',
          'Poppins',
          'Inter',
          'Work Sans',
          'Nunito',
          'Merriweather',
          'Playfair Display',
        ],
      }),
      field('webwidget.primaryColor', 'Primary color'),
      field('webwidget.backgroundColor', 'Background color'),
      field('webwidget.analytics.enabled', 'Analytics enabled', 'boolean'),
      field('webwidget.analytics.provider', 'Analytics provider'),
      field('webwidget.analytics.measurementId', 'GA4 Measurement ID'),
      field('webwidget.termsUrl', 'Terms URL', 'text', { required: true }),
      field('webwidget.websiteDomain', 'Widget website domain', 'text', { required: true }),
      field('webwidget.widgetUrls', 'Widget placement URLs', 'array'),
      field('webwidget.cancelationRules', 'Cancellation rules', 'multiline'),
      field('passengerApp.logo', 'Passenger app logo', 'array'),
      field('order', 'Display order', 'number'),
    ],
    defaults: {
      name: '',
      address: '',
      phones: [],
      order: null,
      logo: [],
      timeZone: 'America/New_York',
      serviceTypes: [],
      vehicleTypes: [],
      merchantAccount: null,
      commerce: { currency: 'USD', distanceUnit: 'mi' },
      dispatchers: [],
      leadTime: null,
      editionLeadTime: null,
      cancelationLeadTime: null,
      webwidget: {
        fontFamily: 'Roboto',
        primaryColor: '#111827',
        backgroundColor: '#ffffff',
        termsUrl: '',
        websiteDomain: '',
        widgetUrls: [],
        cancelationRules: '',
        forceAllLocationsToCoveredArea: false,
        analytics: { enabled: false, provider: 'ga4', measurementId: '' },
      },
      passengerApp: { logo: [] },
      coveredArea: { paths: [], zoom: 4, coordinates: { lat: 39.5, lng: -98.35 }, fencesList: [] },
      saleTax: null,
      creditCardFee: null,
      mailList: '',
      smsPhoneTarget: '',
      licenses: [],
      default: false,
      active: false,
    },
  },
  {
    key: 'merchantAccounts',
    title: 'Merchant accounts',
    singular: 'merchant account',
    icon: 'account_balance_wallet',
    collection: 'merchant-accounts',
    orderBy: 'order',
    labelFields: ['name', 'gateway'],
    subtitleFields: ['gateway', 'supportedCurrencies'],
    saveStrategy: 'merchant-api',
    fields: [
      field('name', 'Account name', 'text', { required: true }),
      field('gateway', 'Gateway', 'choice', { required: true, options: ['Stripe', 'Paypal PayFlow Pro'] }),
      field('public', 'Public key', 'text', {
        visibleWhen: when('gateway', 'Stripe'),
        requiredWhen: when('gateway', 'Stripe'),
      }),
      field('secret', 'Secret key', 'password', {
        transient: true,
        visibleWhen: when('gateway', 'Stripe'),
        requiredWhen: when('gateway', 'Stripe'),
      }),
      ...(
        [
          ['credentials.partner', 'PayFlow partner', 'text'],
          ['credentials.vendor', 'PayFlow vendor', 'text'],
          ['credentials.username', 'PayFlow username', 'text'],
          ['credentials.password', 'PayFlow password', 'password'],
        ] as const
      ).map(([key, label, kind]) =>
        field(key, label, kind, {
          visibleWhen: when('gateway', 'Paypal PayFlow Pro'),
          requiredWhen: when('gateway', 'Paypal PayFlow Pro'),
        }),
      ),
      field('supportedCurrencies', 'Currencies', 'array'),
      field('default', 'Default account', 'boolean'),
      field('active', 'Active', 'boolean'),
      field('order', 'Display order', 'number'),
    ],
    defaults: {
      gateway: 'Stripe',
      credentials: { username: '', password: '', partner: '', vendor: '' },
      name: '',
      public: '',
      secret: '',
      supportedCurrencies: ['USD'],
      default: false,
      active: false,
      order: null,
    },
  },
  {
    key: 'geofences',
    title: 'Geofences',
    singular: 'geofence',
    icon: 'map',
    collection: 'geofences',
    orderBy: 'order',
    listenUnordered: true,
    labelFields: ['name', 'code'],
    subtitleFields: ['code'],
    fields: [
      field('name', 'Name', 'text', { required: true }),
      field('code', 'Code', 'text', { required: true }),
      field('center.lat', 'Center latitude', 'number', { hidden: true }),
      field('center.lng', 'Center longitude', 'number', { hidden: true }),
      field('zoom', 'Map zoom', 'number', { hidden: true }),
      field('pathText', 'Covered area', 'multiline', { virtual: 'geofencePath', required: true }),
      field('order', 'Display order', 'number'),
    ],
    defaults: { name: '', code: '', path: [], paths: [], zoom: 7, center: { lat: 40.7128, lng: -74.006 }, order: null },
  },
  {
    key: 'taxes',
    title: 'Taxes and fees',
    singular: 'tax or fee',
    icon: 'receipt_long',
    collection: 'taxes',
    orderBy: 'order',
    labelFields: ['name', 'type'],
    subtitleFields: ['value', 'type'],
    fields: [
      field('name', 'Name', 'text', { required: true }),
      field('type', 'Method', 'choice', { required: true, options: FIXED_OR_PERCENTAGE }),
      field('value', 'Value', 'number', { required: true }),
      field('percentageType', 'Apply percentage on', 'choice', {
        requiredWhen: when('type', 'percentage'),
        options: [
          { value: 'base', label: 'Apply percentage on base rate' },
          { value: 'total', label: 'Apply percentage on total' },
        ],
      }),
      field('companyProfiles', 'Companies', 'multi-reference', {
        referenceStorage: 'object',
        mirrorFirstTo: 'companyProfile',
        optionSource: tenantCompanyProfiles,
      }),
      geofenceField(),
      geofenceTypeField([
        { value: 'pu-do', label: 'On Pick Up and Drop Off' },
        { value: 'through', label: 'Goes through (useful for tolls)' },
      ]),
      field('geofenced', 'Use geofence', 'boolean'),
      field('taxable', 'Taxable', 'boolean'),
      field('showChargeAtTheEnd', 'Show charge at end', 'boolean'),
      field('enabled', 'Enabled', 'boolean'),
      field('order', 'Display order', 'number'),
    ],
    defaults: {
      name: '',
      type: '',
      value: null,
      percentageType: '',
      companyProfiles: [],
      fence: null,
      geofenceType: null,
      geofenced: false,
      taxable: false,
      showChargeAtTheEnd: false,
      enabled: false,
      order: null,
    },
  },
  {
    key: 'bonuses',
    title: 'Bonuses and promo codes',
    singular: 'bonus or promo',
    icon: 'confirmation_number',
    collection: 'bonuses',
    orderBy: 'order',
    labelFields: ['name', 'code'],
    subtitleFields: ['code', 'value'],
    fields: [
      field('name', 'Name', 'text', { required: true }),
      field('code', 'Promo code', 'text', { required: true }),
      field('type', 'Method', 'choice', { required: true, options: FIXED_OR_PERCENTAGE }),
      field('value', 'Value', 'number', { required: true }),
      field('startDatetime', 'Start date', 'date', { requiredWhen: [{ field: 'endDatetime', notEmpty: true }] }),
      field('endDatetime', 'End date', 'date', { requiredWhen: [{ field: 'startDatetime', notEmpty: true }] }),
      field('vehicleTypes', 'Vehicle types', 'multi-reference', { optionSource: tenantVehicleTypes }),
      field('serviceTypes', 'Service types', 'multi-reference', { optionSource: tenantServiceTypes }),
      geofenceField(),
      geofenceTypeField([
        { value: 'pu', label: 'On Pick Up' },
        { value: 'do', label: 'On Drop Off' },
      ]),
      field('geofenced', 'Use geofence', 'boolean'),
      field('enabled', 'Enabled', 'boolean'),
      field('order', 'Display order', 'number'),
    ],
    defaults: {
      name: '',
      code: '',
      type: '',
      value: null,
      startDatetime: null,
      endDatetime: null,
      vehicleTypes: [],
      serviceTypes: [],
      fence: null,
      geofenceType: null,
      geofenced: false,
      enabled: false,
      order: null,
    },
  },
  {
    key: 'overrides',
    title: 'Increases and decreases',
    singular: 'rate override',
    icon: 'trending_up',
    collection: 'overrides',
    orderBy: 'order',
    labelFields: ['name', 'code'],
    subtitleFields: ['type', 'value'],
    fields: [
      field('name', 'Name', 'text', { required: true }),
      field('code', 'Code'),
      field('type', 'Method', 'choice', { required: true, options: FIXED_OR_PERCENTAGE }),
      field('value', 'Value', 'number', { required: true }),
      field('startDatetime', 'Start date', 'date'),
      field('endDatetime', 'End date', 'date'),
      field('convertedStartDateTime', 'Converted start date', 'number', { hidden: true }),
      field('convertedEndDateTime', 'Converted end date', 'number', { hidden: true }),
      field('startTime', 'Start time', 'time'),
      field('endTime', 'End time', 'time'),
      field('repeatEvery', 'Weekday indexes', 'array'),
      field('companyProfiles', 'Company', 'multi-reference', {
        required: true,
        referenceStorage: 'object',
        mirrorFirstTo: 'companyProfile',
        optionSource: tenantCompanyProfiles,
      }),
      field('vehicleTypes', 'Vehicle types', 'multi-reference', { optionSource: tenantVehicleTypes }),
      field('serviceTypes', 'Service types', 'multi-reference', { optionSource: tenantServiceTypes }),
      geofenceField(),
      geofenceTypeField([
        { value: 'pu', label: 'On Pick Up' },
        { value: 'do', label: 'On Drop Off' },
        { value: 'pu-do', label: 'On Pick or Drop Off' },
      ]),
      field('geofenced', 'Use geofence', 'boolean'),
      field('enabled', 'Enabled', 'boolean'),
      field('order', 'Display order', 'number'),
    ],
    defaults: {
      name: '',
      code: '',
      type: '',
      value: null,
      startDatetime: null,
      endDatetime: null,
      startTime: null,
      endTime: null,
      repeatEvery: [],
      companyProfiles: [],
      vehicleTypes: [],
      serviceTypes: [],
      fence: null,
      geofenceType: null,
      geofenced: false,
      enabled: false,
      order: null,
    },
  },
];

function deepFreeze<T>(value: T): T {
  if (value !== null && typeof value === 'object' && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const member of Object.values(value)) deepFreeze(member);
  }
  return value;
}

/** The catalog keyed by resource key. Frozen: callers copy defaults before changing them. */
export const resourceCatalog: Readonly<Record<ResourceKey, ResourceDefinition>> = deepFreeze(
  Object.fromEntries(definitions.map((definition) => [definition.key, definition])) as Record<
    ResourceKey,
    ResourceDefinition
  >,
);

/** The definition of a resource key, or undefined for an unknown key. */
export function resourceDefinition(key: string | null | undefined): ResourceDefinition | undefined {
  if (!key || !Object.prototype.hasOwnProperty.call(resourceCatalog, key)) return undefined;
  return resourceCatalog[key as ResourceKey];
}

export const RESOURCE_KEYS = Object.keys(resourceCatalog) as ResourceKey[];
