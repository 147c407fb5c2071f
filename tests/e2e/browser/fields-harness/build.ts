// The fields harness page: the place field and the pickers against the Maps stand-in.
import { ensureHarnessPage } from '../support/harnessBuild';

export const harnessMapsKey = 'AIzaFieldsHarnessKey0123456789abcdefghi';

export const ensureFieldsHarness = (): Promise<string> => ensureHarnessPage({ name: 'fields-harness', mapsKey: harnessMapsKey });
