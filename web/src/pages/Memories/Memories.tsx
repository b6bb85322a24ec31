import { PageFrame } from '../../frame/PageFrame';

export function MemoriesPage() {
  return <PageFrame title="Memories" />;
}
