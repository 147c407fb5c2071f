// The route harness page: the map library and its worker bundled exactly as in the app.
import { ensureHarnessPage, harnessOutputDir } from '../support/harnessBuild';

export { repoRoot } from '../support/sdkHarnessBuild';
export const routeHarnessDir = harnessOutputDir('route-harness');

export const ensureRouteHarness = (): Promise<string> =>
  ensureHarnessPage({ name: 'route-harness', mapsKey: 'AIzaRouteHarnessKey00123456789abcdefghi', assetsAsFiles: true });
