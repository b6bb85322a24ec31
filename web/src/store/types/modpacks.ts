// Exporting an instance as a modpack.

export type {
  ExportOptions,
} from './generated';
