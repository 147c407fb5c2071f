// The vehicle and vehicle-type panels of the resource editor: files and gallery under the form.
// (Their deletion, which removes the files first, is the editor's own deletion flow.)
import { markRaw } from 'vue';
import { registerEditorPanel } from '../editorPanels';
import VehicleFilesPanel from './VehicleFilesPanel.vue';
import VehicleStepFooter from './VehicleStepFooter.vue';
import VehicleStepsPanel from './VehicleStepsPanel.vue';
import type { VehicleStepsSession } from './vehicleStepsSession';
import { VehicleFilesSession, type VehicleFileServices } from './vehicleFilesSession';
import { signedInOwner, uploadVehicleFile, vehicleFileStore } from './vehicleStorage';

const browserServices: VehicleFileServices = {
  createPreview: (file) => URL.createObjectURL(file),
  revokePreview: (address) => URL.revokeObjectURL(address),
  owner: signedInOwner,
  upload: uploadVehicleFile,
  store: vehicleFileStore,
  now: () => Date.now(),
};

// The editor creates the sessions of a kind in the order its panels were registered: the step
// panels of a vehicle share the files session created just before them for the same opening.
let latestFiles: VehicleFilesSession | null = null;

for (const kind of ['fleet', 'vehicleTypes'] as const) {
  registerEditorPanel(kind, {
    slot: 'after-grid',
    component: markRaw(VehicleFilesPanel),
    createSession: (definition, record, recordId) => (latestFiles = new VehicleFilesSession(definition, record, recordId, browserServices)),
  });
}

function stepsSession(): VehicleStepsSession {
  if (!latestFiles) throw new Error('The vehicle steps need the vehicle files panel.');
  return { files: latestFiles };
}

registerEditorPanel('fleet', { slot: 'steps', component: markRaw(VehicleStepsPanel), createSession: stepsSession });
registerEditorPanel('fleet', { slot: 'footer', component: markRaw(VehicleStepFooter), createSession: stepsSession });
