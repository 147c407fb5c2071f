import { mount } from '@vue/test-utils';
import { describe, expect, it } from 'vitest';
import QuoteRequestPanel from './QuoteRequestPanel.vue';

describe('QuoteRequestPanel', () => {
  it('lists each detail as a term and its value', () => {
    const wrapper = mount(QuoteRequestPanel, {
      props: { details: [{ label: 'Vehicle', value: 'Stretch limo' }, { label: 'Stops', value: 'Museum | Park' }] },
    });
    const terms = wrapper.findAll('dt').map((term) => term.text());
    const values = wrapper.findAll('dd').map((value) => value.text());
    expect(terms).toEqual(['Vehicle', 'Stops']);
    expect(values).toEqual(['Stretch limo', 'Museum | Park']);
  });
});
