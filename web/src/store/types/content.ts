// An instance's mods, resource packs and shaders, and plans to install more.

export type {
  ProjectType,
  ContentRow,
  ContentEntry,
  TrashItem,
  ContentUpdate,
  PlanRequest,
  PlannedFile,
  InstallPlan,
  ResourcePackRow,
  ShaderPackRow,
  ShaderState,
} from './generated';
