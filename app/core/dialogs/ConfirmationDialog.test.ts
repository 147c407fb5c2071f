import { afterEach, describe, expect, it } from 'vitest';
import { mount, type VueWrapper } from '@vue/test-utils';
import ConfirmationDialog from './ConfirmationDialog.vue';

let wrapper: VueWrapper | undefined;

function mountDialog(props: Record<string, unknown> = {}) {
  wrapper = mount(ConfirmationDialog, {
    props: { open: true, title: 'Delete reservation #12?', message: 'This cannot be undone.', ...props },
    slots: { details: '<p class="extra">2 transactions</p>' },
    attachTo: document.body,
  });
  return wrapper;
}

function pressEscape() {
  const event = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
  document.dispatchEvent(event);
  return event;
}

function button(text: string): HTMLButtonElement {
  const found = [...document.body.querySelectorAll<HTMLButtonElement>('.confirmation-dialog button')].find(
    (candidate) => candidate.textContent?.trim() === text || candidate.getAttribute('aria-label') === text,
  );
  if (!found) throw new Error(`no button ${text}`);
  return found;
}

afterEach(() => {
  wrapper?.unmount();
  wrapper = undefined;
});

describe('ConfirmationDialog', () => {
  it('shows an alert dialog on the body that takes the focus', async () => {
    mountDialog();
    await wrapper?.vm.$nextTick();
    const dialog = document.body.querySelector<HTMLElement>('[role="alertdialog"]');
    expect(dialog?.getAttribute('aria-modal')).toBe('true');
    expect(document.getElementById(dialog?.getAttribute('aria-labelledby') ?? '')?.textContent).toBe('Delete reservation #12?');
    expect(document.getElementById(dialog?.getAttribute('aria-describedby') ?? '')?.textContent).toBe('This cannot be undone.');
    expect(dialog?.querySelector('.extra')?.textContent).toBe('2 transactions');
    expect(document.activeElement).toBe(dialog);
  });

  it('raises cancel from the cancel and close buttons, the backdrop and Escape, and confirm from its button', () => {
    const dialog = mountDialog();
    button('Cancel').click();
    button('Close confirmation').click();
    document.body.querySelector<HTMLElement>('.confirmation-dialog')?.click();
    document.body.querySelector<HTMLElement>('.confirmation-backdrop')?.click();
    expect(pressEscape().defaultPrevented).toBe(true);
    button('Delete permanently').click();
    expect(dialog.emitted('cancel')).toHaveLength(4);
    expect(dialog.emitted('confirm')).toHaveLength(1);
  });

  it('ignores everything while busy and shows the busy label', () => {
    const dialog = mountDialog({ busy: true });
    const confirm = button('Deleting…');
    expect(confirm.disabled).toBe(true);
    expect(button('Cancel').disabled).toBe(true);
    document.body.querySelector<HTMLElement>('.confirmation-backdrop')?.click();
    pressEscape();
    expect(dialog.emitted('cancel')).toBeUndefined();
    expect(dialog.emitted('confirm')).toBeUndefined();
  });

  it('shows nothing while closed', () => {
    mountDialog({ open: false });
    expect(document.body.querySelector('.confirmation-backdrop')).toBeNull();
    expect(pressEscape().defaultPrevented).toBe(false);
  });
});
