import { useState } from 'react';
import { Trash2 } from 'lucide-react';

import { Button, ConfirmDialog, Field, Select, Toggle } from '../../controls';
import { api, errorMessage, forgetAccountReplies, toast, useCurrentAccount, type Settings } from '../../store';
import { CosmeticsHost, CosmeticsPrivacyUrl } from './cosmeticsHost';
import { SectionTitle, write } from './parts';

const CLIP_LENGTHS = [
  { value: 10, label: '10 seconds (7 before, 3 after)' },
  { value: 20, label: '20 seconds (15 before, 5 after)' },
  { value: 30, label: '30 seconds (20 before, 10 after)' },
];
const CLIP_QUALITIES = [
  { value: '720p', label: '720p (smaller files)' },
  { value: '1080p', label: '1080p' },
];
const CLIP_SPACE = [
  { value: 1024, label: '1 GB' },
  { value: 2048, label: '2 GB' },
  { value: 5120, label: '5 GB' },
  { value: 10240, label: '10 GB' },
  { value: 20480, label: '20 GB' },
];

function CosmeticsDataRow({ name }: { name: string }) {
  const [open, setOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const remove = async () => {
    setBusy(true);
    try {
      await api.deleteQuarnData();
      forgetAccountReplies();
      toast.success('Your Quarn cosmetics data is deleted');
      setOpen(false);
    } catch (e) {
      toast.error("Couldn't delete your data", errorMessage(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Field
      label="Your Quarn cosmetics data"
      description={`Deletes your record on ${CosmeticsHost}: your name and UUID, when you last played on Quarn, your Quarn cape and the capes you uploaded.`}
    >
      <Button size="sm" variant="danger" icon={<Trash2 />} onClick={() => setOpen(true)}>
        Delete
      </Button>
      <ConfirmDialog
        open={open}
        danger
        icon={<Trash2 />}
        title="Delete your Quarn cosmetics data?"
        description={`Removes ${name}'s record from Quarn's server, including your Quarn cape and uploaded capes. If badges and capes stay on, a new record is made the next time you play a Fabric 26.3 instance, without a cape.`}
        confirmLabel="Delete"
        busy={busy}
        onConfirm={() => void remove()}
        onClose={() => !busy && setOpen(false)}
      />
    </Field>
  );
}

function openPrivacy() {
  api.openUrl(CosmeticsPrivacyUrl).catch((e: unknown) => toast.error("Couldn't open the browser", errorMessage(e)));
}

export function LauncherSection({ settings }: { settings: Settings }) {
  const account = useCurrentAccount();
  const clipRows = !settings.memories || !settings.clips;
  return (
    <>
      <SectionTitle>Launcher</SectionTitle>
      <Field label="Open on" description="The page shown when Quarn starts.">
        <Select
          label="Open on"
          width={200}
          value={settings.startupPage}
          options={[
            { value: 'home', label: 'Home' },
            { value: 'library', label: 'Library' },
            { value: 'discover', label: 'Discover' },
            { value: 'servers', label: 'Servers' },
            { value: 'skins', label: 'Skins' },
          ]}
          onChange={(startupPage) => write({ startupPage })}
        />
      </Field>
      <Field label="When the game starts" description="Minimizing frees the GPU from drawing the launcher while you play.">
        <Select
          label="When the game starts"
          width={200}
          value={settings.onGameLaunch}
          options={[
            { value: 'minimize', label: 'Minimize Quarn' },
            { value: 'hide', label: 'Hide Quarn' },
            { value: 'keep', label: 'Keep Quarn open' },
          ]}
          onChange={(onGameLaunch) => write({ onGameLaunch })}
        />
      </Field>
      <Field label="Bring Quarn back when the game closes">
        <Toggle
          label="Bring Quarn back when the game closes"
          checked={settings.reopenOnExit}
          disabled={settings.onGameLaunch === 'keep'}
          onChange={(reopenOnExit) => write({ reopenOnExit })}
        />
      </Field>
      <Field label="Show Minecraft updates on Home" description="Official Java Edition patch notes from Mojang.">
        <Toggle label="Show Minecraft updates on Home" checked={settings.showNews} onChange={(showNews) => write({ showNews })} />
      </Field>
      <Field
        label="Quarn badges and capes"
        description={
          <>
            In Fabric 26.3 instances, shows the Quarn badge next to players using Quarn and everyone's Quarn capes, and
            yours to them. Uses Quarn's server, {CosmeticsHost}: it gets your player name and UUID, and while you play, that
            you're on Quarn and the UUIDs of players around you.{' '}
            <button type="button" className="link-btn" onClick={openPrivacy}>
              Privacy
            </button>
          </>
        }
      >
        <Toggle label="Quarn badges and capes" checked={settings.cosmetics} onChange={(cosmetics) => write({ cosmetics })} />
      </Field>
      {account && <CosmeticsDataRow name={account.name} />}
      <Field
        label="Discord status"
        description="Shows on your Discord profile that you're using Quarn, and what you're playing. Needs the Discord app running; turning this off clears it."
      >
        <Toggle label="Discord status" checked={settings.discordPresence} onChange={(discordPresence) => write({ discordPresence })} />
      </Field>
      <Field
        label="Show the server you're on"
        description="Adds the server's name and player count to your Discord status. Off: it just says you're on a server."
      >
        <Toggle
          label="Show the server you're on"
          checked={settings.discordShowServer}
          disabled={!settings.discordPresence}
          onChange={(discordShowServer) => write({ discordShowServer })}
        />
      </Field>
      <Field
        label="Memories"
        description="Keeps a picture of big moments while you play, like your first diamonds or beating the Ender Dragon, in every version and modpack. In Fabric 26.3 instances also where it happened, first visits to rare biomes and rare mobs you spot (Quarn adds its mod for this, which stays offline when badges and capes are off). Pictures stay on this PC."
      >
        <Toggle label="Memories" checked={settings.memories} onChange={(memories) => write({ memories })} />
      </Field>
      <Field
        label="Every advancement"
        description="Also keeps the smaller advancements (and in Fabric 26.3, every first biome), not just milestones and challenges."
      >
        <Toggle
          label="Every advancement"
          checked={settings.memoriesEveryAdvancement}
          disabled={!settings.memories}
          onChange={(memoriesEveryAdvancement) => write({ memoriesEveryAdvancement })}
        />
      </Field>
      <Field
        label="Clips"
        description="Also keeps a short video of each moment. While you play, Quarn records the game window in the background and only keeps the seconds around a moment, encoding it on your processor. Starts with your next game. No sound yet."
      >
        <Toggle label="Clips" checked={settings.clips} disabled={!settings.memories} onChange={(clips) => write({ clips })} />
      </Field>
      <Field label="Clip length">
        <Select
          label="Clip length"
          width={260}
          value={settings.clipSeconds}
          options={CLIP_LENGTHS}
          disabled={clipRows}
          onChange={(clipSeconds) => write({ clipSeconds })}
        />
      </Field>
      <Field label="Clip quality">
        <Select
          label="Clip quality"
          width={260}
          value={settings.clipQuality}
          options={CLIP_QUALITIES}
          disabled={clipRows}
          onChange={(clipQuality) => write({ clipQuality })}
        />
      </Field>
      <Field
        label="Space for clips"
        description="When clips take more than this, the oldest are removed first. Favorites are never removed."
      >
        <Select
          label="Space for clips"
          width={260}
          value={settings.clipsMaxMb}
          options={CLIP_SPACE}
          disabled={clipRows}
          onChange={(clipsMaxMb) => write({ clipsMaxMb })}
        />
      </Field>
    </>
  );
}
