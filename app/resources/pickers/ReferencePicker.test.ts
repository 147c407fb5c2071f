import { afterEach, describe, expect, it } from 'vitest';
import { mount, type VueWrapper } from '@vue/test-utils';
import ReferencePicker from './ReferencePicker.vue';
import type { PickerOption } from './pickerOptions';

const options: PickerOption[] = ['a', 'b', 'c', 'd', 'e'].map((value) => ({ value, label: `Option ${value}` }));
let wrapper: VueWrapper | undefined;

function mountPicker(props: Record<string, unknown>) {
  wrapper = mount(ReferencePicker, { props: { options, ...props }, attachTo: document.body });
  return wrapper;
}

afterEach(() => {
  wrapper?.unmount();
  wrapper = undefined;
});

describe('ReferencePicker', () => {
  it('shows three chips and the count of the others, or the placeholder', async () => {
    const picker = mountPicker({ multiple: true, modelValue: ['a', 'b', 'c', 'd', 'x'] });
    expect(picker.findAll('.picker-chip').map((chip) => chip.text())).toEqual(['Option a', 'Option b', 'Option c', '+2']);
    await picker.setProps({ modelValue: [], loading: true, placeholder: 'Clients' });
    expect(picker.find('.picker-placeholder').text()).toBe('Loading clients…');
    await picker.setProps({ multiple: false, modelValue: 'x' });
    expect(picker.find('.picker-chip').text()).toBe('Unavailable (x)');
  });

  it('chooses one value and closes in single mode', async () => {
    const picker = mountPicker({ modelValue: '' });
    await picker.find('.picker-trigger').trigger('click');
    expect(document.activeElement).toBe(picker.find('input').element);
    await picker.find('input').setValue('option c');
    expect(picker.findAll('[role="option"] .option-label').map((label) => label.text())).toEqual(['Option c']);
    await picker.find('[role="option"]').trigger('click');
    expect(picker.emitted('update:modelValue')).toEqual([['c']]);
    expect(picker.find('.picker-popover').exists()).toBe(false);
  });

  it('toggles values in multiple mode and stays open until Done or a click outside', async () => {
    const picker = mountPicker({ multiple: true, modelValue: ['b'] });
    await picker.find('.picker-trigger').trigger('click');
    const choices = picker.findAll('[role="option"]');
    await choices[1]?.trigger('click');
    await choices[0]?.trigger('click');
    expect(picker.emitted('update:modelValue')).toEqual([[[]], [['b', 'a']]]);
    expect(picker.find('.picker-footer').text()).toContain('1 selected');
    expect(picker.find('.picker-popover').exists()).toBe(true);
    document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    await picker.vm.$nextTick();
    expect(picker.find('.picker-popover').exists()).toBe(false);
  });

  it('marks matches when highlighting, and treats the empty text as a value when allowed', async () => {
    const picker = mountPicker({
      options: [{ value: '', label: 'All statuses' }, { value: 'j', label: 'José' }],
      modelValue: '',
      allowEmptyValue: true,
      highlightMatches: true,
    });
    expect(picker.find('.picker-chip').text()).toBe('All statuses');
    await picker.find('.picker-trigger').trigger('click');
    await picker.find('input').setValue('jose');
    expect(picker.find('mark').text()).toBe('José');
  });
});
