// The company profile editor, drawn by the resource editor in place of the generic form.
import { markRaw } from 'vue';
import { apiClient } from '../../../core/api/apiClient';
import { firebaseStorage } from '../../../core/firebaseStorage';
import { sessionState } from '../../../core/session/sessionStore';
import { currentTenantUid } from '../../../core/tenant/tenantData';
import { deleteProfileArea, loadProfileAreas, writeProfileArea } from '../../repository/companyProfileAreas';
import { storageOwner, uploadResourceFile } from '../../repository/resourceFiles';
import { registerEditorPanel } from '../editorPanels';
import CompanyProfileEditor from './CompanyProfileEditor.vue';
import { CompanyProfileSession, type CompanyProfileServices } from './companyProfileSession';
import { operatorReviewEmail } from './profileSettings';

const browserServices: CompanyProfileServices = {
  companyUid: currentTenantUid,
  accountEmail: () => sessionState.user?.email ?? '',
  operatorEmail: operatorReviewEmail,
  loadAreas: loadProfileAreas,
  writeArea: writeProfileArea,
  deleteArea: deleteProfileArea,
  checkAddress: (url) => apiClient.post('widget/terms-url/check', { url }),
  uploadLogo(kind, file) {
    const user = sessionState.user;
    if (!user) return Promise.reject(new Error('Authentication is required to upload a logo.'));
    // Logos go up without metadata: the SDK takes the file's own type.
    return uploadResourceFile(firebaseStorage(), storageOwner(user), { kind }, { name: file.name, type: file.type, data: file });
  },
  createPreview: (file) => URL.createObjectURL(file),
  revokePreview: (address) => URL.revokeObjectURL(address),
};

registerEditorPanel('companyProfiles', {
  slot: 'profile',
  component: markRaw(CompanyProfileEditor),
  createSession: (definition, record, recordId) => new CompanyProfileSession(definition, record, recordId, browserServices),
});
