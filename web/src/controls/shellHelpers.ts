// The shell's file dialogs and version text, offered with the controls so
// screens need no second import path for them.
export { appVersion, openFileDialog, saveFileDialog } from '../shell';
export type { FileFilter, OpenDialogOptions, SaveDialogOptions } from '../shell';
