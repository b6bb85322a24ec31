// Exporting an instance as a modpack.

export interface ExportOptions {
  name: string;
  version: string;
  summary?: string | null;
  include: string[];
  outPath: string;
}
