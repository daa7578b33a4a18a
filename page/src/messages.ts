// The user-interface texts that the native side hands the page, and how their
// placeholders are filled.

export interface UIMessages {
  app_title: string;
  app_description: string;
  app_instructions: string;
  file_dialog_filter_name: string;
  button_select_files: string;
  button_reveal: string;
  status_drop_files_here: string;
  status_processing: string;
  status_drop_vlproj_here: string;
  status_or_click_below: string;
  status_file_progress: string;
  toast_only_vlproj_files: string;
  toast_processing_with_ignored: string;
  toast_fixed_count: string;
  toast_did_not_need_fixing_count: string;
  toast_error_count_singular: string;
  toast_error_count_plural: string;
  toast_files_processed_with_details: string;
  toast_files_processed: string;
}

export const APP_VERSION = __ROLLQUILL_VERSION__;

/**
 * Replaces, for each (name, value) in order, the first `{name}` of the text as the
 * earlier replacements left it. Values are inserted literally.
 */
export function formatMessage(
  template: string,
  values: ReadonlyArray<readonly [string, string | number]>,
): string {
  let text = template;
  for (const [name, value] of values) {
    const placeholder = `{${name}}`;
    const at = text.indexOf(placeholder);
    if (at >= 0) text = text.slice(0, at) + String(value) + text.slice(at + placeholder.length);
  }
  return text;
}
