import { useStore } from 'zustand';

import { SignInDialog } from '../account/SignInDialog';
import { ToastViewport } from '../controls';
import { CrashDialog } from '../play/CrashDialog';
import { InstallPlanDialog } from '../dialogs/InstallPlanDialog';
import { NewInstanceDialog } from '../dialogs/NewInstanceDialog';
import { DialogStore } from '../store';
import { UpdateDialog } from './UpdateDialog';

// The app-wide dialogs any page may open through the dialog store.
export function DialogsHost() {
  const d = useStore(DialogStore);
  const set = d.set;
  return (
    <>
      <SignInDialog open={d.signIn} onClose={() => set({ signIn: false })} />
      <NewInstanceDialog
        open={d.createInstance !== false}
        preset={typeof d.createInstance === 'object' ? d.createInstance : undefined}
        onClose={() => set({ createInstance: false })}
      />
      <InstallPlanDialog
        open={d.plan !== null}
        title={d.plan?.title}
        plan={d.plan?.plan}
        onClose={() => set({ plan: null })}
      />
      <CrashDialog open={d.crash !== null} exit={d.crash} onClose={() => set({ crash: null })} />
      <UpdateDialog />
      <ToastViewport />
    </>
  );
}
