import { describe, expect, it } from 'vitest';
import { bulkCancelFailure, bulkCancelQuestion, bulkDeleteConfirmLabel, bulkDeleteMessage, bulkDeleteOutcome } from './bulkTexts';
import { clampScroll, columnPickerPlace, sidewaysWheelPixels } from './listScrolling';

describe('bulk texts', () => {
  it('counts one and many', () => {
    expect([bulkCancelQuestion(1), bulkCancelQuestion(3)]).toEqual(['Cancel 1 selected reservation?', 'Cancel 3 selected reservations?']);
    expect([bulkCancelFailure(1), bulkCancelFailure(2)]).toEqual(['1 reservation could not be cancelled.', '2 reservations could not be cancelled.']);
    expect(bulkDeleteMessage(1)).toMatch(/^Permanently delete 1 selected reservation\? This cannot be undone\./);
    expect(bulkDeleteConfirmLabel(3)).toBe('Delete 3 reservations');
  });

  it('names the failed reservations, else reports the deleted count', () => {
    expect(bulkDeleteOutcome(2, ['1042', 'abc'])).toEqual({
      error: 'Could not delete reservations 1042, abc. Check their payment status and permissions, then retry.',
      success: '',
    });
    expect(bulkDeleteOutcome(1, [])).toEqual({ error: '', success: 'Permanently deleted 1 reservation.' });
  });
});

describe('list geometry', () => {
  it.each([
    [{ right: 1500, bottom: 100 }, 1600, 900, { left: 580, top: 108, width: 920, maxHeight: 780 }],
    [{ right: 300, bottom: 100 }, 1600, 900, { left: 12, top: 108, width: 920, maxHeight: 780 }],
    [{ right: 700, bottom: 800 }, 600, 900, { left: 12, top: 808, width: 576, maxHeight: 220 }],
  ])('places the column picker under %j', (button, width, height, expected) => {
    expect(columnPickerPlace(button, width, height)).toEqual(expected);
  });

  it.each([
    [{ deltaX: 30, deltaY: 5, deltaMode: 0, shiftKey: false }, 30],
    [{ deltaX: 0, deltaY: 3, deltaMode: 1, shiftKey: true }, 48],
    [{ deltaX: -1, deltaY: 0, deltaMode: 2, shiftKey: false }, -800],
    [{ deltaX: 2, deltaY: 40, deltaMode: 0, shiftKey: false }, null],
  ])('wheel %j', (event, expected) => {
    expect(sidewaysWheelPixels(event, 800)).toBe(expected);
  });

  it('clamps to the scrollable range', () => {
    expect([clampScroll(-5, 1000, 400), clampScroll(900, 1000, 400), clampScroll(50, 300, 400)]).toEqual([0, 600, 0]);
  });
});
