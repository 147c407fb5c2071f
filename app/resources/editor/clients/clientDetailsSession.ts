/**
 * One opening of a client in the editor: its passengers (with the default passenger following
 * an individual client's contact data), its saved cards and the Stripe tools, and the passenger
 * lists the save sends with the client.
 */
import { reactive, toRaw } from 'vue';
import { apiClient } from '../../../core/api/apiClient';
import { errorMessage } from '../../../core/errorMessage';
import { queueWorkspaceSync } from '../../../core/tenant/syncTracker';
import { currentTenantUid } from '../../../core/tenant/tenantData';
import { listClientPassengers, listClientPaymentMethods } from '../../../reservations/reservationRepository';
import type { FormState } from '../../catalog/resourceTypes';
import { deepCopy } from '../../repository/normaliseResource';
import { companyResources, loadCompanyResources } from '../../store/companyResourcesStore';
import type { PanelSession } from '../editorPanels';
import { passengerFromRecord, removedPassengers, withDefaultPassenger, type Passenger } from './clientPassengers';
import { toolsProfileId, type TestScenario } from './paymentMethods';

type Members = Record<string, unknown>;

export interface ClientDetailsDependencies {
  companyUid(): string;
  loadPassengers(clientId: string): Promise<Members[]>;
  /** Makes sure the company resources store is loaded; its failure is ignored. */
  loadCompanyResources(): Promise<void>;
  companyProfiles(): readonly Members[];
  loadPaymentMethods(clientId: string): Promise<Members[]>;
  post(path: string, body: Members): Promise<unknown>;
  queueWorkspaceSync: typeof queueWorkspaceSync;
}

export const workspaceClientDetailsDependencies: ClientDetailsDependencies = {
  companyUid: currentTenantUid,
  loadPassengers: listClientPassengers,
  loadCompanyResources: () => loadCompanyResources(),
  companyProfiles: () => companyResources.companyProfiles,
  loadPaymentMethods: listClientPaymentMethods,
  post: (path, body) => apiClient.post(path, body),
  queueWorkspaceSync,
};

export const PASSENGERS_LOAD_FAILED = 'Unable to load passengers.';
export const PAYMENT_METHODS_LOAD_FAILED = 'Unable to load payment methods for this client.';

export interface ClientDetailsState {
  passengers: Passenger[];
  /** The passengers as stored when the panel loaded them. */
  stored: Passenger[];
  loading: boolean;
  error: string;
  profileId: string;
  methods: Members[];
  methodsLoading: boolean;
  methodsError: string;
  /** The result line of the last payment-method action. */
  result: { kind: 'success' | 'error'; text: string } | null;
  syncing: boolean;
  scenario: TestScenario;
}

function noteOf(answer: unknown, fallback: string): string {
  const note = answer !== null && typeof answer === 'object' ? (answer as Members)['note'] : undefined;
  return typeof note === 'string' && note.trim() !== '' ? note : fallback;
}

export class ClientDetailsSession implements PanelSession {
  readonly state: ClientDetailsState = reactive({
    passengers: [],
    stored: [],
    loading: true,
    error: '',
    profileId: '',
    methods: [],
    methodsLoading: false,
    methodsError: '',
    result: null,
    syncing: false,
    scenario: 'charge_customer_fail',
  });
  private sequence = 0;
  private methodsSequence = 0;
  private client: Members = {};
  private disposed = false;

  constructor(
    private readonly clientId: string,
    record: Members | null,
    private readonly dependencies: ClientDetailsDependencies = workspaceClientDetailsDependencies,
  ) {
    this.client = { ...(record ?? {}) };
    void this.load();
  }

  async load(): Promise<void> {
    const sequence = ++this.sequence;
    this.state.loading = true;
    this.state.error = '';
    try {
      const [records] = await Promise.all([
        this.clientId ? this.dependencies.loadPassengers(this.clientId) : Promise.resolve([]),
        this.dependencies.loadCompanyResources().catch(() => undefined),
      ]);
      if (sequence !== this.sequence) return;
      const stored = records.map(passengerFromRecord);
      this.state.stored = stored;
      this.state.passengers = withDefaultPassenger(stored, this.client);
    } catch (failure) {
      if (sequence !== this.sequence) return;
      this.state.error = errorMessage(failure, PASSENGERS_LOAD_FAILED);
      this.state.loading = false;
      return;
    }
    this.state.loading = false;
    this.state.profileId = toolsProfileId(this.client, this.dependencies.companyProfiles());
    if (this.clientId) await this.loadPaymentMethods();
  }

  /** The client as edited changed: the default passenger follows its type and contact data. */
  followClient(client: Members): void {
    this.client = { ...client };
    if (!this.state.loading && !this.state.error) this.state.passengers = withDefaultPassenger(this.state.passengers, this.client);
  }

  setPassengers(passengers: Passenger[]): void {
    this.state.passengers = withDefaultPassenger(passengers, this.client);
  }

  removedPassengers(): Passenger[] {
    return removedPassengers(this.state.stored, this.state.passengers);
  }

  async loadPaymentMethods(): Promise<void> {
    if (!this.clientId) return;
    const sequence = ++this.methodsSequence;
    this.state.methodsLoading = true;
    this.state.methodsError = '';
    try {
      const methods = await this.dependencies.loadPaymentMethods(this.clientId);
      if (sequence === this.methodsSequence) this.state.methods = methods;
    } catch (failure) {
      if (sequence !== this.methodsSequence) return;
      this.state.methods = [];
      this.state.methodsError = errorMessage(failure, PAYMENT_METHODS_LOAD_FAILED);
    } finally {
      if (sequence === this.methodsSequence) this.state.methodsLoading = false;
    }
  }

  private toolPath(action: string): string {
    const uid = encodeURIComponent(this.dependencies.companyUid());
    return `widget/${uid}/${encodeURIComponent(this.state.profileId)}/${action}`;
  }

  private customerEmail(): string | null {
    const email = typeof this.client['email'] === 'string' ? this.client['email'].trim() : '';
    return email || null;
  }

  canUseTools(): boolean {
    return !this.state.syncing && this.state.profileId !== '' && this.clientId !== '';
  }

  /** "Sync Stripe customer cards": waits for the answer, then reloads the list. */
  async syncCustomerCards(): Promise<void> {
    if (!this.canUseTools()) return;
    this.state.syncing = true;
    this.state.result = null;
    try {
      const answer = await this.dependencies.post(this.toolPath('sync-payment-methods'), {
        targetUserId: this.clientId,
        customerEmail: this.customerEmail(),
        setAsDefault: true,
      });
      this.state.result = { kind: 'success', text: noteOf(answer, 'Stripe payment methods synced from Stripe to Firestore.') };
      await this.loadPaymentMethods();
    } catch (failure) {
      this.state.result = { kind: 'error', text: errorMessage(failure, 'The payment-method action failed.') };
    } finally {
      this.state.syncing = false;
    }
  }

  /** "Save Stripe test card": handed to the sync tracker; the result line follows its outcome. */
  saveTestCard(): void {
    if (!this.canUseTools()) return;
    const path = this.toolPath('save-test-payment-method');
    const body = { targetUserId: this.clientId, customerEmail: this.customerEmail(), scenario: this.state.scenario, setAsDefault: true };
    this.state.result = { kind: 'success', text: 'Stripe test card queued for synchronization.' };
    void this.dependencies.queueWorkspaceSync(() => this.dependencies.post(path, body), {
      label: 'Client payment method',
      failureMessage: 'The test payment method could not be saved.',
      onSuccess: async (answer) => {
        if (this.disposed) return;
        this.state.result = { kind: 'success', text: noteOf(answer, 'Stripe test card saved.') };
        await this.loadPaymentMethods();
      },
      onError: (_failure, message) => {
        if (!this.disposed) this.state.result = { kind: 'error', text: message };
      },
    });
  }

  blocksSave(): boolean {
    return this.state.loading || this.state.error !== '';
  }

  async beforeSave(form: FormState): Promise<void> {
    form['__passengers'] = deepCopy(toRaw(this.state.passengers).map((passenger) => toRaw(passenger)));
    form['__removedPassengers'] = deepCopy(this.removedPassengers().map((passenger) => toRaw(passenger)));
  }

  dispose(): void {
    this.disposed = true;
    this.sequence += 1;
    this.methodsSequence += 1;
  }
}
