import { PageFrame } from '../../frame/PageFrame';

export function SettingsPage(_props: { section?: string }) {
  return <PageFrame title="Settings" />;
}
