import { PageFrame } from '../../frame/PageFrame';

export function ServersPage() {
  return <PageFrame title="Servers" />;
}
