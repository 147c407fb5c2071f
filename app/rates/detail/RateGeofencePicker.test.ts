import { afterEach, describe, expect, it } from 'vitest';
import { mount, type VueWrapper } from '@vue/test-utils';
import RateGeofencePicker from './RateGeofencePicker.vue';

const geofences = [
  { id: 'geo-jfk', code: 'JFK', name: 'JFK airport' },
  { id: 'geo-man', code: 'MAN', name: 'Manhattan' },
];
let wrapper: VueWrapper | undefined;
// The value the owner holds: the picker's outputs are fed back as its owner's v-model would.
let held: string | null = null;

function mountPicker(modelValue: string | null) {
  held = modelValue;
  wrapper = mount(RateGeofencePicker, {
    props: {
      modelValue,
      geofences,
      'onUpdate:modelValue': (value: string | null) => {
        held = value;
        void wrapper?.setProps({ modelValue: value });
      },
    },
    attachTo: document.body,
  });
  return wrapper;
}

afterEach(() => {
  wrapper?.unmount();
  wrapper = undefined;
});

describe('RateGeofencePicker', () => {
  it('chooses an entry, and typing over the choice clears it but keeps the text', async () => {
    const picker = mountPicker(null);
    const input = picker.find('input');
    await input.trigger('focus');
    await input.setValue('man');
    expect(picker.findAll('[role=option] strong').map((entry) => entry.text())).toEqual(['MAN | Manhattan']);
    await picker.find('[role=option]').trigger('mousedown');
    expect(picker.emitted('update:modelValue')).toEqual([['geo-man']]);
    expect((input.element as HTMLInputElement).value).toBe('MAN | Manhattan');
    expect(picker.find('[role=listbox]').exists()).toBe(false);

    await input.setValue('MAN | Manhatta');
    expect(picker.emitted('update:modelValue')!.at(-1)).toEqual([null]);
    expect((input.element as HTMLInputElement).value).toBe('MAN | Manhatta');
  });

  it('restores the chosen label on an outside press, and chooses nothing when the text is blank', async () => {
    const picker = mountPicker('geo-jfk');
    const input = picker.find('input');
    await input.trigger('focus');
    document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    await picker.vm.$nextTick();
    expect((input.element as HTMLInputElement).value).toBe('JFK | JFK airport');
    expect(picker.emitted('update:modelValue')).toBeUndefined();

    await input.setValue('');
    document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    await picker.vm.$nextTick();
    expect(held).toBeNull();
    expect((input.element as HTMLInputElement).value).toBe('');
  });

  it('offers a clear button while something is chosen and says when nothing matches', async () => {
    const picker = mountPicker('geo-gone');
    expect((picker.find('input').element as HTMLInputElement).value).toBe('Unavailable (geo-gone)');
    await picker.find('button[aria-label="Clear geofence"]').trigger('click');
    expect(held).toBeNull();
    expect(picker.find('button[aria-label="Clear geofence"]').exists()).toBe(false);
    await picker.find('input').setValue('lga');
    expect(picker.find('[role=listbox]').text()).toBe('No geofences found for lga');
  });
});
