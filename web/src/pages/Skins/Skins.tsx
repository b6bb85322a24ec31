import { PageFrame } from '../../frame/PageFrame';

export function SkinsPage() {
  return <PageFrame title="Skins" />;
}
