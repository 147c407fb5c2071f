import { describe, expect, it } from 'vitest';
import { choiceCancels, shownStatusLabel } from './statusSelect';

const options = [
  { value: 'r-conf', label: 'Confirmed' },
  { value: 'r-canc', label: ' Canceled ' },
];

describe('status editor', () => {
  it.each([
    ['Reservation status', 'r-canc', true],
    ['Reservation status', 'r-conf', false],
    ['Trip status', 'r-canc', false],
    ['RESERVATION state', 'r-canc', true],
  ])('%s choosing %s cancels: %s', (label, chosen, cancels) => {
    expect(choiceCancels(label, chosen, options)).toBe(cancels);
  });

  it('shows the current label, else the first, else "Choose status"', () => {
    expect(shownStatusLabel('r-conf', options)).toBe('Confirmed');
    expect(shownStatusLabel('gone', options)).toBe('Confirmed');
    expect(shownStatusLabel('gone', [])).toBe('Choose status');
  });
});
