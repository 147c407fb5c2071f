import { describe, expect, it } from 'vitest';
import { bulkLabel, bulkQuestion, confirmationQuestion } from './partnerActions';

describe('partner action wording', () => {
  it.each([
    ['accept', ''],
    ['reject', 'Reject the request from Nadia Costa?'],
    ['unlink', 'Unlink Nadia Costa? Both accounts will lose this relationship.'],
    ['withdraw', 'Delete the enrollment request for Nadia Costa?'],
  ] as const)('asks before %s', (action, question) => {
    expect(confirmationQuestion(action, 'Nadia Costa')).toBe(question);
  });

  it.each([
    ['unlink', 1, 'Unlink 1 selected item?', 'Unlink 1'],
    ['unlink', 3, 'Unlink 3 selected items?', 'Unlink 3'],
    ['withdraw', 2, 'Delete 2 selected items?', 'Delete 2'],
  ] as const)('asks once before a bulk %s of %d', (action, count, question, label) => {
    expect(bulkQuestion(action, count)).toBe(question);
    expect(bulkLabel(action, count)).toBe(label);
  });
});
