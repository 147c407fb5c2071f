// The geofence harness page: the geofence map with the map library and its worker bundled as in
// the app, pointed at the local cloud's Maps and boundaries stand-ins.
import { ensureHarnessPage, harnessOutputDir } from '../support/harnessBuild';

export { repoRoot } from '../support/sdkHarnessBuild';
export const geofenceHarnessDir = harnessOutputDir('geofence-harness');

export const ensureGeofenceHarness = (): Promise<string> =>
  ensureHarnessPage({
    name: 'geofence-harness',
    mapsKey: 'AIzaFenceHarnessKey00123456789abcdefghi',
    env: { VITE_GEOAPIFY_API_KEY: '0123456789abcdef0123456789abcdef' },
    assetsAsFiles: true,
  });
