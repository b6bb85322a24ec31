// Java runtimes, managed or found on the system.

export interface JavaInstall {
  path: string;
  version: string;
  major: number;
  arch: string;
  vendor: string;
  source: 'managed' | 'system' | string;
  component: string | null;
}
