import { describe, expect, it } from 'vitest';
import { defaultColumnLayout, moveColumn, readColumnLayout, serialiseColumnLayout, toggleColumn } from './listColumns';

const defaults = defaultColumnLayout();

describe('column layout reader', () => {
  it.each([
    ['nothing stored', null, null, defaults],
    ['hostile v3 text', '{not json', null, defaults],
    ['a v3 object instead of a list falls back to v2', '{"key":"id"}', '["total","route"]', {
      order: ['id', 'total', 'route', 'reservation', 'statuses', 'tripStatus', 'assignment', 'company', 'passenger', 'vehicle', 'driver', 'flight', 'payment'],
      visible: ['id', 'total', 'route'],
    }],
    ['v2 of unknown keys only', null, '["bogus", 7]', defaults],
  ])('%s', (_name, v3, v2, expected) => {
    expect(readColumnLayout(v3, v2)).toEqual(expected);
  });

  it('reads v3 entries in order, skipping junk and unknown keys, appending the missing keys', () => {
    const layout = readColumnLayout(
      JSON.stringify([{ key: 'route' }, null, 'id', { key: 'nope' }, { key: 'id', visible: true }, { key: 'total', visible: false }, { key: 'route', visible: false }]),
      null,
    );
    expect(layout.order.slice(0, 4)).toEqual(['route', 'id', 'total', 'reservation']);
    expect(layout.order).toHaveLength(13);
    expect(layout.visible).toEqual(['route', 'id']);
  });

  it('puts a missing id column just before Pickup and shows it', () => {
    const layout = readColumnLayout(JSON.stringify([{ key: 'total' }, { key: 'reservation', visible: false }, { key: 'payment' }]), null);
    expect(layout.order.slice(0, 4)).toEqual(['total', 'id', 'reservation', 'payment']);
    expect(layout.visible).toEqual(['total', 'payment', 'id']);
  });

  it('shows the first column when every stored entry is hidden', () => {
    const layout = readColumnLayout(JSON.stringify([{ key: 'id', visible: false }, { key: 'route', visible: false }]), null);
    expect(layout.visible).toEqual(['id']);
  });

  it('round-trips through its own stored form and never hides the last column', () => {
    let layout = moveColumn(defaults, 'payment', 0);
    for (const key of [...layout.visible]) layout = toggleColumn(layout, key);
    expect(layout.visible).toEqual(['assignment']);
    expect(readColumnLayout(serialiseColumnLayout(layout), null)).toEqual(layout);
  });
});
