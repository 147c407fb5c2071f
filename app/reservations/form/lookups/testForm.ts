// A filled-in form state and context for the lookups' tests: an airport run in New York.
import type { LookupFormState, PricingContext } from './formState';

export function testForm(over: Partial<LookupFormState> = {}): LookupFormState {
  return {
    companyProfileId: 'profile-1',
    serviceTypeId: 'service-airport',
    vehicleTypeId: 'sedan',
    date: '2025-07-04',
    time: '14:30',
    pickup: 'Times Square, New York',
    dropoff: 'JFK Terminal 4',
    waypoints: [],
    route: null,
    minutesQty: 60,
    flightAirline: '',
    flightNumber: '',
    flightIata: '',
    flightIcao: '',
    flightPack: null,
    promoCodes: [],
    passengerQty: 2,
    luggageQty: 1,
    childSeat: false,
    accessible: false,
    meetAndGreet: false,
    petFriendly: false,
    selectedAddons: [],
    autoRate: true,
    rateData: null,
    manualRates: [],
    saleTax: 0,
    creditCardFee: 0,
    requestQuote: false,
    quoteRequest: false,
    quoteSentAt: null,
    reservationStatus: '',
    ...over,
  };
}

export function testContext(over: Partial<PricingContext> = {}): PricingContext {
  return {
    timeZone: 'America/New_York',
    job: { id: 'service-airport', jobType: 'job-to-airport', type: 'transfer', name: 'To Airport' },
    hourly: false,
    places: { pickup: null, dropoff: null, stops: {} },
    ...over,
  };
}
