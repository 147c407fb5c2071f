import { describe, expect, it } from 'vitest';
import { errorMessage } from './errorMessage';

describe('errorMessage', () => {
  it.each<[string, unknown, string]>([
    ['an error with a message', new Error('Quota exceeded'), 'Quota exceeded'],
    ['an error without one', new Error(''), 'Income could not be loaded.'],
    ['a thrown text', 'boom', 'Income could not be loaded.'],
    ['nothing', undefined, 'Income could not be loaded.'],
  ])('%s', (_name, failure, expected) => {
    expect(errorMessage(failure, 'Income could not be loaded.')).toBe(expected);
  });
});
