import { PageFrame } from '../../frame/PageFrame';

export function DiscoverPage(_props: { type?: string }) {
  return <PageFrame title="Discover" />;
}
