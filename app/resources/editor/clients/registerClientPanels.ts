// The client editor's passengers and payment methods, under the client form.
import { registerEditorPanel } from '../editorPanels';
import ClientDetailsEditor from './ClientDetailsEditor.vue';
import { ClientDetailsSession } from './clientDetailsSession';

registerEditorPanel('clients', {
  slot: 'members',
  component: ClientDetailsEditor,
  createSession: (_definition, record, recordId) => new ClientDetailsSession(recordId, record),
});
