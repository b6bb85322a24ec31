import { PageFrame } from '../../frame/PageFrame';

export function LibraryPage() {
  return <PageFrame title="Library" />;
}
