// The vehicle and vehicle-type panels of the resource editor: files and gallery under the form,
// and the deletion that removes their files first.
import { markRaw } from 'vue';
import { registerEditorPanel } from '../editorPanels';
import ResourceDeletePanel from '../deletion/ResourceDeletePanel.vue';
import { createDeleteSession } from '../deletion/deleteSession';
import VehicleFilesPanel from './VehicleFilesPanel.vue';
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

for (const kind of ['fleet', 'vehicleTypes'] as const) {
  registerEditorPanel(kind, {
    slot: 'after-grid',
    component: markRaw(VehicleFilesPanel),
    createSession: (definition, record, recordId) => new VehicleFilesSession(definition, record, recordId, browserServices),
  });
  registerEditorPanel(kind, { slot: 'delete', component: markRaw(ResourceDeletePanel), createSession: createDeleteSession });
}
