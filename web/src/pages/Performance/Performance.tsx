import { PageFrame } from '../../frame/PageFrame';

export function PerformancePage() {
  return <PageFrame title="Performance" />;
}
