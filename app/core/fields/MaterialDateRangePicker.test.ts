import { mount, type VueWrapper } from '@vue/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import MaterialDateRangePicker from './MaterialDateRangePicker.vue';

let wrapper: VueWrapper | null = null;
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
});

function mountRange(from: string, to: string) {
  wrapper = mount(MaterialDateRangePicker, {
    props: {
      from,
      to,
      'onUpdate:from': (value: string) => wrapper!.setProps({ from: value }),
      'onUpdate:to': (value: string) => wrapper!.setProps({ to: value }),
    },
    attachTo: document.body,
  });
  return wrapper;
}

const dialog = (field: VueWrapper) => field.find('[role="dialog"]');

describe('MaterialDateRangePicker', () => {
  it('a later first day clears the last day; earlier last days are out of reach; the last day completes', async () => {
    const field = mountRange('2024-05-01', '2024-05-10');
    expect(field.text()).toContain('May 1, 2024');
    await field.findAll('.field-control')[0]!.trigger('click');
    expect(dialog(field).attributes('aria-label')).toBe('Select report date range');
    expect(field.text()).toContain('Date range · selecting From');
    expect(field.text()).toContain('Choose the first day');

    await field.find('[data-date="2024-05-20"]').trigger('click');
    expect(field.emitted('update:from')).toEqual([['2024-05-20']]);
    expect(field.emitted('update:to')).toEqual([['']]);
    expect(field.emitted('change')).toHaveLength(1);
    expect(field.text()).toContain('Now choose the last day');
    expect(field.text()).toContain('To date');
    expect(field.find('[data-date="2024-05-19"]').attributes('disabled')).toBeDefined();

    await field.find('[data-date="2024-05-19"]').trigger('click');
    expect(field.emitted('update:to')).toHaveLength(1);

    await field.find('[data-date="2024-05-23"]').trigger('click');
    expect(field.emitted('update:to')).toEqual([[''], ['2024-05-23']]);
    expect(field.emitted('complete')).toHaveLength(1);
    expect(dialog(field).exists()).toBe(false);
    expect(field.text()).toContain('May 23, 2024');
  });

  it('Clear range empties both, notifies, and goes back to the first step with the dialog open', async () => {
    const field = mountRange('2024-05-01', '2024-05-10');
    await field.findAll('.field-control')[1]!.trigger('click');
    expect(field.text()).toContain('Date range · selecting To');
    expect(field.find('[data-date="2024-05-05"]').classes()).toContain('is-range-between');
    await field.findAll('button').find((button) => button.text() === 'Clear range')!.trigger('click');
    expect(field.emitted('update:from')).toEqual([['']]);
    expect(field.emitted('update:to')).toEqual([['']]);
    expect(field.emitted('change')).toHaveLength(1);
    expect(field.emitted('complete')).toHaveLength(1);
    expect(field.text()).toContain('Choose the first day');
    await dialog(field).trigger('keydown', { key: 'Escape' });
    expect(dialog(field).exists()).toBe(false);
  });
});
