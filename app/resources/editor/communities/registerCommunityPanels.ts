// The community editor's tabs and members panel.
import { registerEditorPanel } from '../editorPanels';
import CommunityEditorTabs from './CommunityEditorTabs.vue';
import { CommunityMembersSession } from './communityMembersSession';

registerEditorPanel('communities', {
  slot: 'tabs',
  component: CommunityEditorTabs,
  createSession: (definition, _record, recordId) => new CommunityMembersSession(definition, recordId),
});
