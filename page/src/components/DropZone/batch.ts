// One batch: the files converted one after another, then the notices that sum it up.
import { formatMessage, type UIMessages } from '../../messages';
import type { NoticeRequest } from '../../notices/queue';

export interface ProcessResult {
  status: 'fixed' | 'already_fixed' | 'error' | string;
  message: string;
  output_path?: string;
}

export const SINGLE_FILE_TIMEOUT_MS = 4000;
export const SUMMARY_TIMEOUT_MS = 6000;
export const ERROR_NOTICES_DELAY_MS = 100;

/** The text of a failure: an error's message, a text itself, else its JSON form. */
export function failureMessage(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === 'string') return failure;
  try {
    return JSON.stringify(failure) ?? String(failure);
  } catch {
    return String(failure);
  }
}

/** The last component of a path written with slashes or backslashes. */
export function fileName(path: string): string {
  const name = path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
  return name === '' ? path : name;
}

/**
 * A path text as people read it. Each byte of a native name that is not UTF-8 arrives as
 * U+0000 and the character of the byte's value (PROTOCOL.md); it shows as U+FFFD, as GLib
 * shows such names. The path itself goes back to the native side unchanged.
 */
export function displayPath(path: string): string {
  return path.replace(/\u0000[\u0080-\u00ff]/g, '\ufffd');
}

export type Reveal = (paths: string[], single: boolean) => void;

export interface BatchNotices {
  /** Raised when the batch ends. */
  notice: NoticeRequest;
  /** Raised a moment after the summary, one per error, in batch order. */
  errors: NoticeRequest[];
}

/** The notices of a finished batch, from its results in batch order. */
export function batchNotices(results: ProcessResult[], messages: UIMessages, reveal: Reveal): BatchNotices {
  const fixed = results.filter((r) => r.status === 'fixed');
  const alreadyFixed = results.filter((r) => r.status === 'already_fixed');
  const errors = results.filter((r) => r.status === 'error');
  const fixedPaths = fixed.map((r) => r.output_path ?? '');

  if (results.length === 1) {
    const [result] = results;
    if (result.status === 'error') {
      return { notice: { variant: 'negative', text: result.message, timeout: SINGLE_FILE_TIMEOUT_MS }, errors: [] };
    }
    if (result.status === 'fixed') {
      return {
        notice: {
          variant: 'positive',
          text: `${displayPath(fileName(fixedPaths[0]))}: ${result.message}`,
          timeout: SUMMARY_TIMEOUT_MS,
          action: { label: messages.button_reveal, run: () => reveal(fixedPaths, true) },
        },
        errors: [],
      };
    }
    return { notice: { variant: 'info', text: result.message, timeout: SINGLE_FILE_TIMEOUT_MS }, errors: [] };
  }

  const details: string[] = [];
  if (fixed.length > 0) details.push(formatMessage(messages.toast_fixed_count, [['count', fixed.length]]));
  if (alreadyFixed.length > 0) {
    details.push(formatMessage(messages.toast_did_not_need_fixing_count, [['count', alreadyFixed.length]]));
  }
  if (errors.length === 1) details.push(formatMessage(messages.toast_error_count_singular, [['count', 1]]));
  if (errors.length > 1) details.push(formatMessage(messages.toast_error_count_plural, [['count', errors.length]]));

  const text =
    details.length > 0
      ? formatMessage(messages.toast_files_processed_with_details, [
          ['total', results.length],
          ['details', details.join(', ')],
        ])
      : formatMessage(messages.toast_files_processed, [['total', results.length]]);
  const variant = fixed.length > 0 ? 'positive' : errors.length > 0 ? 'negative' : 'info';
  const notice: NoticeRequest = { variant, text, timeout: SUMMARY_TIMEOUT_MS };
  if (fixedPaths.length > 0) {
    notice.action = { label: messages.button_reveal, run: () => reveal(fixedPaths, false) };
  }
  return {
    notice,
    errors: errors.map((r) => ({ variant: 'negative', text: r.message })),
  };
}

export interface BatchDeps {
  convert(path: string): Promise<ProcessResult>;
  onStart(total: number): void;
  onProgress(processed: number): void;
  onEnd(): void;
  notify(request: NoticeRequest): void;
  reveal: Reveal;
  messages: UIMessages;
}

/** Converts the paths one at a time, raises the batch's notices and resets the state. */
export async function processFiles(paths: string[], deps: BatchDeps): Promise<void> {
  deps.onStart(paths.length);
  const results: ProcessResult[] = [];
  for (const [index, filePath] of paths.entries()) {
    try {
      results.push(await deps.convert(filePath));
    } catch (failure) {
      console.error('Unexpected error processing file:', failure);
      results.push({ status: 'error', message: failureMessage(failure) });
    }
    deps.onProgress(index + 1);
  }
  const { notice, errors } = batchNotices(results, deps.messages, deps.reveal);
  deps.notify(notice);
  if (errors.length > 0) {
    setTimeout(() => errors.forEach(deps.notify), ERROR_NOTICES_DELAY_MS);
  }
  deps.onEnd();
}
