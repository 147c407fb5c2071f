/**
 * The reservation form's live state: the form state, the company data, the lookups wired to
 * them, the "this change clears the fare / forgets the flight / leaves quote mode" rules, the
 * step validation and the save flow. The view and its step components share it through
 * `provide`/`inject`; the decisions themselves live in the pure modules beside it.
 */
import { computed, inject, reactive, ref, shallowRef, watch, type InjectionKey } from 'vue';
import { apiClient } from '../../core/api/apiClient';
import { errorMessage } from '../../core/errorMessage';
import { sessionState } from '../../core/session/sessionStore';
import { queueWorkspaceSync } from '../../core/tenant/syncTracker';
import { toCents } from '../../payments/money';
import { toPlainRecord } from '../plainRecord';
import type { PlaceRecord, ReservationRecord } from '../reservationRecord';
import {
  applyReservationMutation,
  cancelReservation,
  createReservation,
  getReservation,
  listActiveMerchantAccounts,
  listGlobalCollection,
  listTenantCollection,
  updateReservation,
} from '../reservationRepository';
import { formConversions } from './formConversions';
import { formStateToRecord, recordToFormState } from './formRecord';
import { loadFormResources } from './formResources';
import {
  emptyResources,
  findById,
  formPaymentTotals,
  formPrice,
  formSelections,
  initialFormState,
  localKey,
  type FormRecord,
  type FormResources,
  type Members,
  type ReservationFormState,
} from './formState';
import {
  FORM_STEPS,
  quoteClientEmail,
  validateSteps,
  type EmailCheck,
  type FormStepKey,
  type StepIssues,
  type TabKey,
} from './formValidation';
import {
  distanceUnitOf,
  enterQuoteMode,
  formPickupInstant,
  isReadyForPricing,
  isValidTimeZone,
  leaveQuoteMode,
  minimumHourlyMinutes,
  pickupInstant,
  quoteSignature,
  regenerateQuoteRows,
  requiresQuote,
  restoredFareSignature,
  rateSignature,
  useFlightLookup,
  useRateCalculation,
  useRouteLookup,
  type LookupFormState,
  type PricingContext,
  type QuoteContext,
  type ResolvedPlaces,
} from './lookups';
import { createSaveController, creationPaymentRequest, type SaveFlags } from './savePipeline';

type Row = ReservationRecord & { id: string };
/** A place as the place field hands it over. */
type ChosenPlace = { formatted_address?: string; description?: string };

/** The form state seen by the lookups: the same members under the same names. */
const asLookup = (state: ReservationFormState) => state as unknown as LookupFormState;

export function useReservationForm(options: {
  editId: () => string;
  goTo: (path: string, replace: boolean) => void;
  /** Creates the new card's payment method before a collecting save (the payment step owns the card entry). */
  createCardPaymentMethod: () => Promise<void>;
}) {
  const state = reactive<ReservationFormState>(initialFormState(emptyResources()));
  const resources = shallowRef<FormResources>(emptyResources());
  const loaded = shallowRef<Row | null>(null);
  const places = reactive<ResolvedPlaces>({ pickup: null, dropoff: null, stops: {} });
  const step = ref<TabKey>('route');
  const touched = reactive(new Set<FormStepKey>());
  const loading = ref(true);
  const loadError = ref('');
  const errorBanner = ref('');
  const successBanner = ref('');
  const saving = ref(false);
  const passengersLoading = ref(false);
  const emailCheck = reactive<EmailCheck>({ blocked: false, message: '' });
  const storedServiceTypeId = ref<string | null>(null);
  /** Which save is being validated (quote and collect change the rules of steps 6 and 7). */
  const validationFlags = ref<SaveFlags>({ collect: false, quote: false, notify: false });

  const editing = computed(() => options.editId() !== '');
  const selections = computed(() => formSelections(state, resources.value, loaded.value));
  const distanceUnit = computed(() => distanceUnitOf(selections.value.companyProfile));
  const price = computed(() => toCents(formPrice(state, loaded.value)));
  const totals = computed(() => formPaymentTotals(price.value, loaded.value));
  const timeZoneValid = computed(() => isValidTimeZone(selections.value.timeZone));
  const pickupProblem = computed(() => {
    const instant = pickupInstant(state.date, state.time, selections.value.timeZone, storedInstant());
    return instant.ok ? '' : instant.message;
  });
  const clientEmail = computed(() => quoteClientEmail(state, findById(resources.value.clients, state.clientId), loaded.value?.client));

  function storedInstant(): number | null {
    const day = loaded.value?.day;
    return typeof day === 'number' ? day : null;
  }

  function validationContext(flags: SaveFlags, flightRules = true) {
    return {
      selections: selections.value,
      pickupProblem: pickupProblem.value,
      timeZoneValid: timeZoneValid.value,
      emailCheck,
      editing: editing.value,
      collecting: flags.collect && !flags.quote,
      sendingQuote: flags.quote,
      clientEmail: clientEmail.value,
      flightRules,
    };
  }
  const issues = computed<StepIssues>(() => validateSteps(state, validationContext(validationFlags.value)));

  /** The message under a field, once its step has been touched. */
  function fieldIssue(stepKey: FormStepKey, field: string): string {
    if (!touched.has(stepKey)) return '';
    return issues.value[stepKey].find((issue) => issue.field === field)?.message ?? '';
  }

  // ---- Lookups ----

  const pricingContext = (): PricingContext => ({
    timeZone: selections.value.timeZone,
    job: selections.value.job,
    hourly: selections.value.hourly,
    places,
    legacyTime: loaded.value?.time,
    storedInstant: storedInstant(),
  });
  const quoteContext = (): QuoteContext => ({
    job: selections.value.job,
    hourly: selections.value.hourly,
    vehicleType: selections.value.vehicleType,
    distanceUnit: distanceUnit.value,
    statuses: resources.value.statuses,
    companyProfile: selections.value.companyProfile,
    places,
  });

  const routeLookup = useRouteLookup({
    form: () => state,
    places: () => places,
    distanceUnit: () => distanceUnit.value,
    validate: () => validateSteps(state, validationContext(validationFlags.value, false)).route[0]?.message ?? null,
  });

  async function ensureRoute() {
    const outcome = await routeLookup.calculate();
    if (outcome.route) {
      state.route = outcome.route;
      successBanner.value = outcome.success ?? '';
    } else if (outcome.error) {
      errorBanner.value = outcome.error;
    }
    return outcome;
  }

  function buildRecord(quote: boolean): ReservationRecord {
    return formStateToRecord(state, {
      resources: resources.value,
      loaded: loaded.value,
      places,
      quote,
      nowMilliseconds: Date.now(),
      conversions: formConversions,
    });
  }

  const rate = useRateCalculation({
    form: () => asLookup(state),
    context: pricingContext,
    ready: () => isReadyForPricing(asLookup(state), { ...pricingContext(), loading: loading.value, hasSession: Boolean(sessionState.user) }),
    loading: () => loading.value,
    uid: () => sessionState.user?.uid ?? null,
    buildRecord: () => buildRecord(false) as Record<string, unknown>,
    storedRecord: () => (loaded.value as Record<string, unknown> | null) ?? null,
    storedServiceTypeId: () => storedServiceTypeId.value,
    vehicleRates: () => selections.value.vehicleType?.['rates'],
    currency: () => selections.value.currency,
    ensureRoute,
    apply: (fare) => {
      state.rateData = fare as unknown as Members;
      state.collectAmount = toCents(formPrice(state, loaded.value));
    },
    clear: () => {
      state.rateData = null;
    },
  });

  const flight = useFlightLookup({
    form: () => asLookup(state),
    context: pricingContext,
    store: (pack) => {
      state.flightPack = pack;
    },
  });

  async function recalculateNow() {
    errorBanner.value = '';
    const outcome = await rate.calculate(false);
    if (outcome.success) successBanner.value = outcome.success;
    if (outcome.error) {
      errorBanner.value = outcome.error;
      showStep('rates');
    }
  }

  // Quote rows follow the trip while quoting with manual pricing.
  watch(
    () => (state.requestQuote && !state.autoRate ? quoteSignature(asLookup(state), quoteContext()) : ''),
    (signature, previous) => {
      if (signature && signature !== previous && !loading.value) state.manualRates = regenerateQuoteRows(asLookup(state), quoteContext());
    },
  );

  // ---- Change rules ----

  function clearFare() {
    state.rateData = null;
  }
  function forgetRoute() {
    state.route = null;
  }
  function forgetFlight() {
    flight.forget();
  }

  const actions = {
    dateTimeChanged() {
      clearFare();
      forgetFlight();
      flight.schedule();
    },
    placeTyped(field: 'pickup' | 'dropoff', text: string) {
      state[field] = text;
      places[field] = null;
      forgetRoute();
      clearFare();
      forgetFlight();
      flight.schedule();
    },
    placeChosen(field: 'pickup' | 'dropoff', place: ChosenPlace) {
      places[field] = toPlainRecord<PlaceRecord>(place);
      state[field] = String(place.formatted_address ?? place.description ?? state[field]);
      forgetRoute();
      clearFare();
      flight.schedule();
    },
    stopTyped(key: string, text: string) {
      const stop = state.waypoints.find((entry) => entry.key === key);
      if (stop) stop.address = text;
      delete places.stops[key];
      forgetRoute();
      clearFare();
    },
    stopChosen(key: string, place: ChosenPlace) {
      const stop = state.waypoints.find((entry) => entry.key === key);
      places.stops[key] = toPlainRecord<PlaceRecord>(place);
      if (stop) stop.address = String(place.formatted_address ?? place.description ?? stop.address);
      forgetRoute();
      clearFare();
    },
    addStop() {
      state.waypoints.push({ key: localKey('stop'), address: '', waitingTime: 0 });
    },
    removeStop(key: string) {
      state.waypoints = state.waypoints.filter((stop) => stop.key !== key);
      delete places.stops[key];
      forgetRoute();
      clearFare();
    },
    chooseServiceType(id: string) {
      if (id === state.serviceTypeId) return;
      state.serviceTypeId = id;
      state.vehicleTypeId = '';
      state.selectedAddons = [];
      clearFare();
      if (state.requestQuote) leaveQuoteMode(asLookup(state), quoteContext());
      if (selections.value.hourly) {
        const minimum = minimumHourlyMinutes(selections.value.serviceType);
        state.minutesQty = Math.max(Number(state.minutesQty) || 0, minimum);
      }
      forgetFlight();
      flight.schedule();
    },
    chooseVehicleType(id: string) {
      if (id === state.vehicleTypeId) return;
      state.vehicleTypeId = id;
      state.selectedAddons = [];
      clearFare();
      if (requiresQuote(selections.value.vehicleType)) enterQuoteMode(asLookup(state), quoteContext());
      else if (state.requestQuote) leaveQuoteMode(asLookup(state), quoteContext());
      if (state.autoRate && isReadyForPricing(asLookup(state), { ...pricingContext(), loading: loading.value, hasSession: Boolean(sessionState.user) })) {
        void rate.calculate(true);
      }
    },
    chooseCompanyProfile(id: string) {
      state.companyProfileId = id;
      clearFare();
      forgetFlight();
      flight.schedule();
    },
    airlineTyped(text: string) {
      state.flightAirline = text;
      state.flightIata = '';
      state.flightIcao = '';
      forgetFlight();
      flight.schedule();
    },
    airlineChosen(airline: { name: string; iata: string; icao: string } | null) {
      if (airline) {
        state.flightAirline = airline.name;
        state.flightIata = airline.iata;
        state.flightIcao = airline.icao;
      } else {
        state.flightIata = '';
        state.flightIcao = '';
      }
      forgetFlight();
      flight.schedule();
    },
    flightNumberTyped(text: string) {
      state.flightNumber = text;
      flight.schedule();
    },
    clearFare,
    setPricing(automatic: boolean) {
      state.autoRate = automatic;
      if (!automatic && state.manualRates.length === 0) state.manualRates.push({ key: localKey('rate'), reference: '', units: '', unitPrice: '', taxable: false });
    },
    recalculateNow,
  };

  // ---- Steps ----

  function showStep(key: TabKey) {
    step.value = key;
    if (typeof window !== 'undefined') window.scrollTo({ top: 0, behavior: 'smooth' });
  }

  /** "Next": the current step must pass before moving on. */
  function next(): FormStepKey | null {
    const current = step.value;
    const position = FORM_STEPS.findIndex((entry) => entry.key === current);
    if (position < 0) {
      showStep('job-logs');
      return null;
    }
    const key = FORM_STEPS[position]!.key;
    validationFlags.value = { collect: false, quote: false, notify: false };
    touched.add(key);
    const first = issues.value[key][0];
    if (first) {
      errorBanner.value = first.message || 'Review this section.';
      return null;
    }
    errorBanner.value = '';
    const following = FORM_STEPS[position + 1];
    if (following) {
      if (following.key === 'payment') arriveAtPayment();
      showStep(following.key);
      return following.key;
    }
    return null;
  }

  function arriveAtPayment() {
    if (!(Number(state.collectAmount) > 0)) state.collectAmount = editing.value ? Math.max(totals.value.balance, 0) : price.value;
  }

  // ---- Loading ----

  let loadNumber = 0;
  async function load() {
    const number = ++loadNumber;
    loading.value = true;
    loadError.value = '';
    try {
      const user = sessionState.user;
      const loadedResources = await loadFormResources({
        listTenantCollection: (name, order) => listTenantCollection(name, order) as Promise<FormRecord[]>,
        listGlobalCollection: (name, order) => listGlobalCollection(name, order) as Promise<FormRecord[]>,
        listActiveMerchantAccounts,
        getUsers: (endpoint, query) => apiClient.get(endpoint, query),
        owner: () => ({ uid: user?.uid ?? '', email: user?.email ?? '' }),
      });
      if (number !== loadNumber) return;
      resources.value = loadedResources;
      if (editing.value) {
        const record = await getReservation(options.editId());
        if (number !== loadNumber) return;
        applyLoadedRecord(record);
      } else {
        Object.assign(state, initialFormState(loadedResources));
      }
    } catch (failure) {
      if (number === loadNumber) loadError.value = errorMessage(failure, 'Unable to load reservation resources.');
    } finally {
      if (number === loadNumber) loading.value = false;
    }
  }

  /** Maps a record into the form (opening, and "Apply JSON"). */
  function applyLoadedRecord(record: Row) {
    loaded.value = record;
    const opened = recordToFormState(record, resources.value, formConversions);
    Object.assign(state, opened.state);
    places.pickup = opened.places.pickup;
    places.dropoff = opened.places.dropoff;
    places.stops = opened.places.stops;
    storedServiceTypeId.value = opened.storedServiceTypeId;
    const current = rateSignature(asLookup(state), pricingContext());
    rate.fareSignature.value = restoredFareSignature(state.rateData as never, state, current);
    if (requiresQuote(selections.value.vehicleType) && !state.requestQuote) enterQuoteMode(asLookup(state), quoteContext());
  }

  // ---- Saving ----

  const controller = createSaveController({
    get editing() {
      const record = loaded.value;
      return record ? { id: record.id, readableId: String(record.readableId ?? ''), loaded: record } : null;
    },
    get statuses() {
      return resources.value.statuses;
    },
    touchAllSteps: () => FORM_STEPS.forEach((entry) => touched.add(entry.key)),
    validate: (flags) => {
      validationFlags.value = flags;
      return issues.value;
    },
    goTo: (key) => showStep(key),
    hasRoute: () => state.route !== null && typeof state.route.distanceMeters === 'number',
    calculateRoute: async () => (await ensureRoute()).error,
    inQuoteModeWithManualPricing: () => state.requestQuote && !state.autoRate,
    regenerateQuoteRows: () => {
      state.manualRates = regenerateQuoteRows(asLookup(state), quoteContext());
      return issues.value.rates;
    },
    autoRate: () => state.autoRate,
    ensureFare: async () => {
      const outcome = await rate.calculate(false);
      return outcome.fare || state.rateData ? null : (outcome.error ?? 'Unable to calculate rate.');
    },
    collectingWithNewCard: () => state.paymentMethod === 'credit-card' && state.paymentMethodId === 'new',
    createCardPaymentMethod: options.createCardPaymentMethod,
    buildRecord,
    paymentRequest: (collecting, quote) => creationPaymentRequest(state, resources.value.merchantAccounts, selections.value.currency, collecting, quote),
    repository: { applyReservationMutation, cancelReservation, updateReservation, createReservation },
    queueSync: (task, syncOptions) => void queueWorkspaceSync(task, syncOptions),
    navigate: options.goTo,
  });

  async function save(flags: SaveFlags) {
    if (controller.isSaving()) return;
    saving.value = true;
    errorBanner.value = '';
    const outcome = await controller.save(flags);
    saving.value = false;
    validationFlags.value = { collect: false, quote: false, notify: false };
    if (!outcome.ok && 'message' in outcome) errorBanner.value = outcome.message;
  }

  /** Whether the trip's route, fare and pickup are priceable (for "Recalculate now"). */
  const readyForPricing = computed(() =>
    isReadyForPricing(asLookup(state), { ...pricingContext(), loading: loading.value, hasSession: Boolean(sessionState.user) }),
  );

  function stop() {
    rate.stop();
    flight.stop();
    loadNumber += 1;
  }

  return {
    state,
    resources,
    loaded,
    places,
    step,
    touched,
    loading,
    loadError,
    errorBanner,
    successBanner,
    saving,
    passengersLoading,
    emailCheck,
    editing,
    selections,
    distanceUnit,
    price,
    totals,
    issues,
    pickupProblem,
    clientEmail,
    readyForPricing,
    routeLookup,
    rate,
    flight,
    actions,
    fieldIssue,
    showStep,
    next,
    arriveAtPayment,
    load,
    applyLoadedRecord,
    buildRecord,
    save,
    stop,
    quoteContext,
    formPickupInstant: () => formPickupInstant(state, pricingContext()),
  };
}

export type ReservationForm = ReturnType<typeof useReservationForm>;
export const reservationFormKey: InjectionKey<ReservationForm> = Symbol('reservation-form');

export function useFormContext(): ReservationForm {
  const form = inject(reservationFormKey);
  if (!form) throw new Error('A reservation form step must be placed inside the reservation form.');
  return form;
}
