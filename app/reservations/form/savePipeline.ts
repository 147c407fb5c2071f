/**
 * The form's save flow, in its fixed order: validate every step, make sure of the route, the
 * quote rows and the fare, create a new card's payment method when collecting, build the record,
 * then hand the write to the workspace sync tracker and leave the form without waiting. The
 * view supplies each step as a port, so the order and the failures are tested without a view.
 */
import { errorMessage } from '../../core/errorMessage';
import {
  collectPaymentData,
  collectTransaction,
  NEW_CARD,
  normaliseMerchantAccounts,
  type PaymentMethod,
} from '../../payments/paymentCollection';
import { toCents } from '../../payments/money';
import { finiteNumber } from '../reservationDerived';
import type { ReservationRecord, StatusRecord } from '../reservationRecord';
import { isCancelledStatusName, statusDisplayName } from '../reservationStatuses';
import type { FormRecord, Members, ReservationFormState } from './formState';
import { firstBlockingStep, type FormStepKey, type Issue, type StepIssues } from './formValidation';

export const SAVE_FAILED = 'Unable to save the reservation.';
export const ROUTE_FAILED = 'The route could not be calculated.';

export interface SaveFlags {
  collect: boolean;
  quote: boolean;
  /** Editing only: send the update notifications. */
  notify: boolean;
}

export interface EditedReservation {
  id: string;
  readableId: string;
  loaded: ReservationRecord;
}

export interface SaveRepository {
  applyReservationMutation(record: ReservationRecord): void;
  cancelReservation(record: ReservationRecord): Promise<unknown>;
  updateReservation(id: string, record: ReservationRecord, sendNotifications: boolean, options?: { sendQuote?: boolean }): Promise<unknown>;
  createReservation(body: { reservation: ReservationRecord; paymentData: Members; collect: boolean; sendQuote: boolean; transaction: Members }): Promise<unknown>;
}

export interface SavePorts {
  editing: EditedReservation | null;
  statuses: readonly StatusRecord[];
  touchAllSteps(): void;
  validate(flags: SaveFlags): StepIssues;
  goTo(step: FormStepKey): void;
  hasRoute(): boolean;
  /** Calculates the route; the error message when it yields none. */
  calculateRoute(): Promise<string | null>;
  /** Quoting in quote mode with manual pricing regenerates the rows and checks step 5 again. */
  inQuoteModeWithManualPricing(): boolean;
  regenerateQuoteRows(): Issue[];
  autoRate(): boolean;
  /** Makes sure the fare belongs to the current inputs; the error message when it cannot. */
  ensureFare(): Promise<string | null>;
  collectingWithNewCard(): boolean;
  createCardPaymentMethod(): Promise<void>;
  buildRecord(quote: boolean): ReservationRecord;
  paymentRequest(collecting: boolean, quote: boolean): { paymentData: Members; transaction: Members };
  repository: SaveRepository;
  queueSync(task: () => Promise<unknown>, options: { label: string; failureMessage: string }): void;
  navigate(path: string, replace: boolean): void;
}

export type SaveOutcome = { ok: true } | { ok: false; message: string } | { ok: false; ignored: true };

class SaveStop extends Error {}

/** True when the saved status is a cancelled one and the loaded one was not. */
export function cancelsReservation(saved: ReservationRecord, loaded: ReservationRecord, statuses: readonly StatusRecord[]): boolean {
  return isCancelledStatusName(statusDisplayName(saved.reservationStatus, statuses)) && !isCancelledStatusName(statusDisplayName(loaded.reservationStatus, statuses));
}

/** One save at a time: a second call while one runs is ignored. */
export function createSaveController(ports: SavePorts) {
  let saving = false;

  function fail(step: FormStepKey | null, message: string): never {
    if (step) ports.goTo(step);
    throw new SaveStop(message);
  }

  async function run(flags: SaveFlags): Promise<void> {
    const collecting = flags.collect && !flags.quote;
    ports.touchAllSteps();
    const blocked = firstBlockingStep(ports.validate({ ...flags, collect: collecting }));
    if (blocked) fail(blocked.step, blocked.message);

    if (!ports.hasRoute()) {
      const error = await ports.calculateRoute();
      if (!ports.hasRoute()) fail('route', error || ROUTE_FAILED);
    }
    if (flags.quote && ports.inQuoteModeWithManualPricing()) {
      const issue = ports.regenerateQuoteRows()[0];
      if (issue) fail('rates', issue.message);
    }
    if (ports.autoRate()) {
      const error = await ports.ensureFare();
      if (error) fail('rates', error);
    }
    if (collecting && ports.collectingWithNewCard()) {
      try {
        await ports.createCardPaymentMethod();
      } catch (failure) {
        fail('payment', errorMessage(failure, SAVE_FAILED));
      }
    }
    const record = ports.buildRecord(flags.quote);
    const edited = ports.editing;
    if (edited) {
      ports.repository.applyReservationMutation({ ...record, id: edited.id });
      const cancelling = cancelsReservation(record, edited.loaded, ports.statuses);
      ports.queueSync(
        async () => {
          if (cancelling) {
            await ports.repository.cancelReservation(edited.loaded);
            return ports.repository.updateReservation(edited.id, record, false);
          }
          return ports.repository.updateReservation(edited.id, record, flags.quote || flags.notify, flags.quote ? { sendQuote: true } : {});
        },
        { label: `Reservation ${edited.readableId || edited.id}`, failureMessage: SAVE_FAILED },
      );
      ports.navigate(`/reservations/${encodeURIComponent(edited.id)}`, false);
      return;
    }
    const payment = ports.paymentRequest(collecting, flags.quote);
    ports.queueSync(
      () => ports.repository.createReservation({ reservation: record, paymentData: payment.paymentData, collect: collecting, sendQuote: flags.quote, transaction: payment.transaction }),
      { label: 'New reservation', failureMessage: SAVE_FAILED },
    );
    ports.navigate('/reservations', true);
  }

  return {
    isSaving: () => saving,
    async save(flags: SaveFlags): Promise<SaveOutcome> {
      if (saving) return { ok: false, ignored: true };
      saving = true;
      try {
        await run(flags);
        return { ok: true };
      } catch (failure) {
        return { ok: false, message: failure instanceof SaveStop ? failure.message : errorMessage(failure, SAVE_FAILED) };
      } finally {
        saving = false;
      }
    },
  };
}

/** The payment members of a new reservation: what will be collected, and how. */
export function creationPaymentRequest(
  state: Pick<ReservationFormState, 'paymentMethod' | 'merchantId' | 'paymentMethodId' | 'collectAmount' | 'check' | 'invoice'>,
  merchantAccounts: readonly FormRecord[],
  currency: string,
  collecting: boolean,
  quote: boolean,
): { paymentData: Members; transaction: Members } {
  const merchant = normaliseMerchantAccounts(merchantAccounts.filter((account) => account.id === state.merchantId))[0] ?? null;
  const choice = {
    host: 'form' as const,
    amount: toCents(finiteNumber(state.collectAmount) ?? 0),
    currency,
    method: (state.paymentMethod || 'credit-card') as PaymentMethod,
    merchant,
    cardChoice: state.paymentMethodId,
    check: { ...state.check },
    invoice: { ...state.invoice },
  };
  const paymentData: Members = {
    ...collectPaymentData(choice),
    collect: collecting,
    merchantAccount: state.merchantId || null,
    gateway: merchant?.gateway ?? '',
    paymentMethod: state.paymentMethod,
    paymentMethodId: state.paymentMethodId && state.paymentMethodId !== NEW_CARD ? state.paymentMethodId : null,
  };
  const transaction = collecting && !quote ? collectTransaction(choice) : {};
  return { paymentData, transaction };
}
