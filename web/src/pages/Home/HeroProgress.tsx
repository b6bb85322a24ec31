import { ProgressBar } from '../../controls';
import type { TaskInfo } from '../../store';
import { heroProgressText } from './heroStatus';

export function HeroProgress({ task }: { task: TaskInfo }) {
  return (
    <div className="hero-progress col">
      <div className="row">
        <span className="truncate">{task.stage}</span>
        <span className="spacer" />
        <span className="t-muted t-num">{heroProgressText(task)}</span>
      </div>
      <ProgressBar value={task.progress ?? undefined} label={task.title} />
    </div>
  );
}
