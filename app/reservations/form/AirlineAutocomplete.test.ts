import { flushPromises, mount } from '@vue/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import AirlineAutocomplete from './AirlineAutocomplete.vue';
import type { AirlineRecord } from './lookups/airlines';

function mountField(props: Record<string, unknown> = {}) {
  const wrapper = mount(AirlineAutocomplete, {
    props: { modelValue: '', 'onUpdate:modelValue': (text: string) => wrapper.setProps({ modelValue: text }), ...props },
    attachTo: document.body,
  });
  return wrapper;
}

afterEach(() => {
  document.body.innerHTML = '';
});

/** The table arrives as a module of its own; wait until the spinner is gone. */
async function loaded(wrapper: ReturnType<typeof mountField>) {
  await vi.waitFor(() => expect(wrapper.find('.airline-field__spinner').exists()).toBe(false), { timeout: 20_000 });
  await flushPromises();
}

const optionTexts = (wrapper: ReturnType<typeof mountField>) =>
  wrapper.findAll('[role="option"]').map((option) => option.findAll('span, small').map((part) => part.text()).join(' '));

describe('AirlineAutocomplete', () => {
  it('finds American Airlines by "aal" and takes it with the keyboard', async () => {
    const wrapper = mountField({ required: true });
    expect(wrapper.find('label').text()).toBe('Airline *');
    const input = wrapper.find('input');
    await input.trigger('focus');
    expect(wrapper.find('[role="listbox"]').text()).toBe('Loading airlines');
    await loaded(wrapper);
    expect(optionTexts(wrapper)).toHaveLength(10);

    await input.setValue('aal');
    await flushPromises();
    expect(optionTexts(wrapper)).toContain('AAL · AA American Airlines United States');
    const index = optionTexts(wrapper).indexOf('AAL · AA American Airlines United States');
    for (let step = 0; step <= index; step += 1) await input.trigger('keydown', { key: 'ArrowDown' });
    await input.trigger('keydown', { key: 'Enter' });

    const selections = wrapper.emitted('select')!.map(([airline]) => (airline as AirlineRecord | null)?.name ?? null);
    expect(selections.at(-1)).toBe('American Airlines');
    expect(selections).toContain(null); // typing reported that no airline was chosen
    expect(wrapper.props('modelValue')).toBe('American Airlines');
    expect(wrapper.find('[role="listbox"]').isVisible()).toBe(false);
  });

  it('wraps the highlight, closes on Escape, says when nothing matches and clears', async () => {
    const wrapper = mountField();
    const input = wrapper.find('input');
    await input.trigger('focus');
    await input.setValue('zzzz no such airline');
    await loaded(wrapper);
    expect(wrapper.find('.airline-field__message').text()).toBe('No airlines match “zzzz no such airline”.');

    await input.setValue('lufthansa');
    await flushPromises();
    const count = optionTexts(wrapper).length;
    expect(count).toBeGreaterThan(1);
    await input.trigger('keydown', { key: 'ArrowUp' });
    expect(wrapper.findAll('[role="option"]')[count - 1]!.classes()).toContain('is-highlighted');
    await input.trigger('keydown', { key: 'ArrowDown' });
    expect(wrapper.findAll('[role="option"]')[0]!.classes()).toContain('is-highlighted');
    await input.trigger('keydown', { key: 'Escape' });
    expect(wrapper.find('[role="listbox"]').isVisible()).toBe(false);

    await wrapper.find('.airline-field__clear').trigger('click');
    expect(wrapper.props('modelValue')).toBe('');
    expect(wrapper.emitted('select')!.at(-1)).toEqual([null]);
    expect(wrapper.find('[role="listbox"]').isVisible()).toBe(true);
  });

  it('takes an offer on a pointer press and closes when pressing outside', async () => {
    const wrapper = mountField();
    const input = wrapper.find('input');
    await input.trigger('focus');
    await input.setValue('delta air lines');
    await loaded(wrapper);
    await wrapper.findAll('[role="option"]')[0]!.trigger('pointerdown');
    expect(wrapper.emitted('select')!.at(-1)).toEqual([expect.objectContaining({ name: 'Delta Air Lines', iata: 'DL' })]);

    await input.setValue('delta');
    expect(wrapper.find('[role="listbox"]').isVisible()).toBe(true);
    document.body.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
    await flushPromises();
    expect(wrapper.find('[role="listbox"]').isVisible()).toBe(false);
  });
});
