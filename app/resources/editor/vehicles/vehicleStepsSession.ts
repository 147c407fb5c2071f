/** The step bar and footer share the vehicle files session of the same opening. */
import type { PanelSession } from '../editorPanels';
import type { VehicleFilesSession } from './vehicleFilesSession';

export interface VehicleStepsSession extends PanelSession {
  files: VehicleFilesSession;
}
