import { mount, type VueWrapper } from '@vue/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import MaterialDateTimePicker from './MaterialDateTimePicker.vue';

let wrapper: VueWrapper | null = null;

function mountPicker(props: Record<string, unknown>) {
  wrapper = mount(MaterialDateTimePicker, { props, attachTo: document.body });
  return wrapper;
}

const buttonNamed = (field: VueWrapper, text: string) => field.findAll('button').find((button) => button.text() === text)!;
const dialog = (field: VueWrapper) => field.find('[role="dialog"]');

afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  vi.useRealTimers();
});

describe('MaterialDateTimePicker', () => {
  it.each([
    ['PM', '12:30'],
    ['AM', '00:30'],
  ])('00:30 reads 12:30 AM; choosing 12 and %s sets %s', async (period, expected) => {
    const field = mountPicker({ date: '2024-05-14', time: '00:30' });
    expect(field.text()).toContain('Tue, May 14, 2024');
    expect(field.text()).toContain('12:30 AM');
    await field.findAll('.field-control')[1]!.trigger('click');
    expect(dialog(field).attributes('aria-label')).toBe('Select pickup time');
    expect(field.find('[aria-label="Hour"]').text()).toBe('12');
    expect(field.find('[aria-label="Minute"]').text()).toBe('30');
    expect(field.text()).toContain('Choose an hour');
    await field.find('[aria-label="Hours"]').findAll('button').find((button) => button.text() === '12')!.trigger('click');
    expect(field.text()).toContain('Choose minutes, or enter an exact value');
    expect(document.activeElement?.textContent).toBe('30');
    await buttonNamed(field, period).trigger('click');
    await buttonNamed(field, 'Set time').trigger('click');
    expect(field.emitted('update:time')).toEqual([[expected]]);
    expect(field.emitted('change')).toHaveLength(1);
    expect(dialog(field).exists()).toBe(false);
  });

  it.each([
    ['60', true],
    ['59', false],
    ['7.5', true],
    ['', true],
  ])('an exact minute of %j leaves Set time disabled: %s', async (minute, disabled) => {
    const field = mountPicker({ date: '', time: '09:15' });
    await field.findAll('.field-control')[1]!.trigger('click');
    await field.find('input[type="number"]').setValue(minute);
    expect(buttonNamed(field, 'Set time').attributes('disabled') !== undefined).toBe(disabled);
  });

  it('shows an impossible date as empty and opens the calendar at today in the field zone', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2024-03-10T03:00:00Z')); // still March 9 in New York
    const field = mountPicker({ date: '2023-02-29', time: '', timeZone: 'America/New_York', contextLabel: 'Return', dateOnly: true });
    expect(field.text()).toContain('Select date');
    expect(field.find('.field-control__caption').text()).toBe('Return');
    await field.find('.field-control').trigger('click');
    expect(dialog(field).attributes('aria-label')).toBe('Select return date');
    expect(field.find('.picker-heading').text()).toBe('Saturday, March 9');
    expect(field.find('[data-date="2024-03-09"]').classes()).toEqual(expect.arrayContaining(['is-selected', 'is-today']));
    expect(field.findAll('.calendar-month__day')).toHaveLength(42);
    await field.find('[data-date="2024-03-21"]').trigger('click');
    await buttonNamed(field, 'Set date').trigger('click');
    expect(field.emitted('update:date')).toEqual([['2024-03-21']]);
  });

  it('closes on Escape and the scrim without output, returns focus, and keeps Tab inside', async () => {
    const field = mountPicker({ date: '2024-05-14', time: '' });
    const opener = field.find('.field-control');
    (opener.element as HTMLElement).focus();
    await opener.trigger('click');
    await new Promise((resolve) => setTimeout(resolve, 0));
    const buttons = dialog(field).findAll('button');
    const last = buttons.at(-1)!.element as HTMLElement;
    last.focus();
    await dialog(field).trigger('keydown', { key: 'Tab' });
    expect(document.activeElement).toBe(buttons[0]!.element);
    await dialog(field).trigger('keydown', { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(last);

    // Escape works wherever focus is, even on the body after a focused control went away.
    (document.activeElement as HTMLElement).blur();
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    await field.vm.$nextTick();
    expect(dialog(field).exists()).toBe(false);
    expect(document.activeElement).toBe(opener.element);

    await opener.trigger('click');
    await field.find('.picker-scrim').trigger('mousedown');
    expect(dialog(field).exists()).toBe(false);
    expect(field.emitted('update:date')).toBeUndefined();
    expect(field.emitted('change')).toBeUndefined();
  });

  it('clears date and time when clearable', async () => {
    const field = mountPicker({ date: '2024-05-14', time: '10:00', clearable: true });
    await field.find('button[aria-label="Clear date and time"]').trigger('click');
    expect(field.emitted('update:date')).toEqual([['']]);
    expect(field.emitted('update:time')).toEqual([['']]);
    expect(field.emitted('change')).toHaveLength(1);
  });
});
