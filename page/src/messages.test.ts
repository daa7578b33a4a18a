// formatMessage fills the first occurrence of each placeholder, in the order given, literally.
import { describe, expect, it } from 'vitest';
import { formatMessage } from './messages';

describe('formatMessage', () => {
  it.each([
    ['replaces only the first occurrence', '{count} of {count}', [['count', 3]], '3 of {count}'],
    ['leaves a template without the name unchanged', 'No files', [['count', 3]], 'No files'],
    ['writes numbers as plain digits', '{count}', [['count', 1234567]], '1234567'],
    ['inserts $ patterns literally', 'a {details} b', [['details', "$& $1 $$ $'"]], "a $& $1 $$ $' b"],
    [
      'keeps a placeholder of an earlier name inside a later value',
      '{total} files: {details}',
      [['total', 2], ['details', '{total} x']],
      '2 files: {total} x',
    ],
    [
      'replaces a later name inside an earlier value',
      '{details}',
      [['details', '{total} x'], ['total', 5]],
      '5 x',
    ],
    ['matches names with regard to case', '{Count} {count}', [['count', 1]], '{Count} 1'],
    ['needs nothing between the braces but the name', '{ count } {count}', [['count', 1]], '{ count } 1'],
  ] as const)('%s', (_name, template, values, expected) => {
    expect(formatMessage(template, values)).toBe(expected);
  });
});
