import { reactive, readonly } from 'vue';

export interface PageContext {
  path: string;
  detailLabel: string;
}

const context = reactive<PageContext>({ path: '', detailLabel: '' });
export const pageContext = readonly(context);

/** A view that shows one object names it here; the shell turns it into a breadcrumb. */
export function setPageContext(path: string, detailLabel: string): void {
  context.path = path;
  context.detailLabel = detailLabel;
}

/** A leaving view clears only its own context, never one its successor has already set. */
export function clearPageContext(path?: string): void {
  if (path !== undefined && path !== context.path) return;
  context.path = '';
  context.detailLabel = '';
}
