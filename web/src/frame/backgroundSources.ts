import { api } from '../store';

// Background lookups never fail: a source that can't be had is simply none.
export async function newestScreenshot(): Promise<string | null> {
  try {
    const paths = await api.recentScreenshots(1);
    return paths[0] ?? null;
  } catch {
    return null;
  }
}

export async function panoramaFaces(): Promise<string[]> {
  try {
    return await api.panorama();
  } catch {
    return [];
  }
}

export async function liquidSource(): Promise<string | null> {
  return (await newestScreenshot()) ?? (await panoramaFaces())[0] ?? null;
}
