/** The delete flow's session: opened by the editor's Delete button. */
import { ref, type Ref } from 'vue';
import type { PanelSession } from '../editorPanels';

export interface DeleteSession extends PanelSession {
  open: Ref<boolean>;
}

export function createDeleteSession(): DeleteSession {
  const open = ref(false);
  return {
    open,
    openDelete: () => {
      open.value = true;
    },
  };
}
